#pragma once
// A finder whose chosen document hands lines to the document that opened it
// by name: the document learns nothing of the finder's module but this.
// A module registers such a finder as a maker of its class
// (FinderRegistry.h); the opener reaches it by a cast and does without it
// when the name is not registered.
//
//   auto finder = framework::createFinder(QStringLiteral("frmSelectCGOrder"), this);
//   auto* source = dynamic_cast<framework::LineSource*>(finder.get());
//   if (!source) return;   // the module that owns it is not built
//   source->SetLineDate(date);
//   finder->ShowModal();
//   if (db::DataSet* lines = source->PickedLines()) ...

class QDate;

namespace db { class DataSet; }

namespace framework {

class LineSource {
public:
    virtual ~LineSource() = default;
    // Only the lines meant for that date are offered; a null date: every line.
    virtual void SetLineDate(const QDate& date) = 0;
    // The ticked lines of the chosen document once 选择 closed the finder;
    // null when nothing was chosen.
    virtual db::DataSet* PickedLines() = 0;
};

} // namespace framework
