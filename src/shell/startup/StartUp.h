#pragma once
// The start-up check of the main window and the default account.
//
// StartUp reads ConfigServer.ini, connects to the server's MSDB behind the
// splash, makes sure the account registry and an account of this system
// exist, and lets the user choose an account and log in through the
// configuration wizard; then it runs the upgrade check. When the server
// cannot be reached it opens the readme page and offers the download of the
// database engine, then the wizard's server page. True when the program may
// go on to its main window.

#include <QString>

class QWidget;

namespace shell {

// mainWindow owns the wizard.
bool StartUp(QWidget* mainWindow);

// Creates the registry when MSDB lacks it and, when it holds no account of
// this system and neither the default database name nor the default account
// name is taken, makes the default account from Data/Korv.dat behind the
// status popup. Failures are shown; nothing is left half made.
void EnsureDefaultAccount();

// The readme page beside the program, the address offered for the database
// engine (the readme's section on the server built into the program) and the
// online-support address.
QString ReadmeFile();
QString EngineDownloadAddress();
QString OnlineSupportAddress();
// Asks whether to start the remote-assistance tool and starts it on Yes.
void OfferRemoteAssistance();

} // namespace shell
