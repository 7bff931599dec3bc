#ifndef ABOUTBOX_H
#define ABOUTBOX_H

#include <QString>

class QWidget;

// Name, version and build stamp, one per line.
QString aboutBoxText();
// The information box with that text; modal, returns once it is closed.
void showAboutBox(QWidget* parent);

#endif // ABOUTBOX_H
