#ifndef DICTIONARYWINDOWS_H
#define DICTIONARYWINDOWS_H

class CityTableWidget;
class QWidget;

#include <Qt>

// The city page as a window of its own: deleted when closed, shown at once.
CityTableWidget* openCityTableWindow(QWidget* parent, Qt::WindowModality modality = Qt::ApplicationModal);

// Registers what other windows open of the dictionaries: the city window
// (the link "CityTableWidget") and the organisations page of the teams tab.
void registerDictionaryWindows();

#endif // DICTIONARYWINDOWS_H
