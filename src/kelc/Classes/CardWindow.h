#ifndef CARDWINDOW_H
#define CARDWINDOW_H

class MoxSettings;
class QMainWindow;
class QMenuBar;
class QTabWidget;

// Parts the card windows (a terminal's, an organisation's) share.
namespace CardWindow {

// The cards keep their current tab under one key: the tab last left on one
// card comes up on the next card of either kind.
constexpr const char* TabIndexKey = "tabWidgetCurrentIndex";

// The card's menu bar with "Файл" and in it "Закрыть" (Alt+F4), which
// closes the card; the card adds its own menus after it.
QMenuBar* addMenuBar(QMainWindow* card);

// Makes the kept tab current; an index this card has no tab for (a tab of
// the other kind of card) leaves the first tab current.
void restoreTab(QTabWidget* tabs, const MoxSettings& settings);
void saveTab(const QTabWidget* tabs, MoxSettings& settings);

} // namespace CardWindow

#endif // CARDWINDOW_H
