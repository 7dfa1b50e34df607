#pragma once
#include <QLatin1String>

// Every section and key of the settings file. Renaming a widget must never move a setting:
// the names below are the file's format (tests compare a whole saved file with a committed one).
namespace verandel::SettingsKeys {

inline constexpr QLatin1String Dirs("dirs");
inline constexpr QLatin1String HtmlDir("html_dir");
inline constexpr QLatin1String MovieDir("movie_dir");

inline constexpr QLatin1String History("History");
inline constexpr QLatin1String Count("Count");

// A binding without a key name is stored under the property's name.
inline constexpr QLatin1String AlwaysTop("AlwaysTop");
inline constexpr QLatin1String LowerCase("LowerCase");
inline constexpr QLatin1String Checked("Checked");

// The kind of link: 0 from the page's folder, 1 from the site's root, 2 the whole address.
inline constexpr QLatin1String Link("link");
inline constexpr QLatin1String Kind("Kind");

// The sites, each under a pair of keys: Root0 and Address0, Root1 and Address1, ...
inline constexpr QLatin1String Sites("sites");
inline constexpr QLatin1String SiteRootPrefix("Root");
inline constexpr QLatin1String SiteAddressPrefix("Address");

// The settings component writes the window's placement under a section of its own
// (components/SaveProp.cpp), with keys of the form's name followed by Left, Top, Right, Bottom
// and State.
inline constexpr QLatin1String FormName("MainForm");

// One section per history list, its entries under "Items0", "Items1", ...
inline constexpr QLatin1String FileNameHistory("filename_history");
inline constexpr QLatin1String TitleHistory("dltitle_history");
inline constexpr QLatin1String StandbyHistory("standby_history");
inline constexpr QLatin1String ItemKeyPrefix("Items");

} // namespace verandel::SettingsKeys
