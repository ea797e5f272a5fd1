#pragma once
// How the program writes dates, times and date-times on screen.

namespace ui {

inline constexpr const char* DateFormat = "yyyy-MM-dd";
inline constexpr const char* TimeFormat = "HH:mm:ss";
inline constexpr const char* DateTimeFormat = "yyyy-MM-dd HH:mm:ss";

} // namespace ui
