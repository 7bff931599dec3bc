#ifndef WIDGETFILEMANAGERUI_H
#define WIDGETFILEMANAGERUI_H

#include "FileManagerUi.h"

// The file manager's boxes and properties dialog as modal widgets.
class WidgetFileManagerUi : public FileManagerUi
{
public:
    void showError(QWidget* parent, const QString& text) override;
    void showInfo(QWidget* parent, const QString& text) override;
    bool askReplace(QWidget* parent, const QString& path) override;
    void showProperties(QWidget* parent, const TrasportFileInfo& info) override;
};

#endif // WIDGETFILEMANAGERUI_H
