#ifndef DICTIONARYWINDOWS_H
#define DICTIONARYWINDOWS_H

class CityTableWidget;
class QWidget;

// The city page as a window of its own: application-modal, deleted when
// closed, shown at once.
CityTableWidget* openCityTableWindow(QWidget* parent);

// Registers what other windows open of the dictionaries: the city window for
// the link "CityTableWidget".
void registerDictionaryWindows();

#endif // DICTIONARYWINDOWS_H
