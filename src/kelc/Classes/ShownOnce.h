#ifndef SHOWNONCE_H
#define SHOWNONCE_H

#include <QByteArray>

class MoxSettings;
class QString;
class QWidget;

// Whether a view or splitter was ever on the screen. Column widths and
// splitter sizes of one never shown are its defaults, not the user's choice:
// saved, the next start (also another user's, after a change of user) would
// restore them as chosen and ColumnFit would never fit the columns. Every
// window keeps such state through saveIfShown, so that a window closed before
// one of its parts was laid out leaves the state saved before as it was.
namespace ShownOnce {

// Starts watching; call it once the widget is built, before it can be shown.
void watch(QWidget* widget);
bool wasShown(const QWidget* widget);
// Whether what the widget shows is worth keeping: it was shown, and when
// ColumnFit sizes its columns, they were measured with rows in the view or
// sized by the user. A fitted view closed before its rows came shows the
// titles' widths only: kept, they would be restored at the next opening in
// place of a fit.
bool keepsWhatItShows(const QWidget* widget);
// Writes the state under the key only when the widget keeps what it shows.
void saveIfShown(MoxSettings& settings, const QString& key, const QWidget* widget, const QByteArray& state);

} // namespace ShownOnce

#endif // SHOWNONCE_H
