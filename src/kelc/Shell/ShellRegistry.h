#ifndef SHELLREGISTRY_H
#define SHELLREGISTRY_H

#include <QObject>

#include <functional>

class MainWindow;
class QWidget;

// The pages of the main window's tab widget.
enum class ShellPage {
    IssueTable,        // "Задачи"
    IssueProjectTree,  // "Проекты"
    TeamUser,          // "Пользователи/Группы"
    IssueList,         // "Задачи Список"
    TrmTable,          // "Оборудование"
    TrmTaskTable,      // "Заявки"
    Settlements,       // "Пользователи/Взаиморасчеты"
};
constexpr int ShellPageCount = 7;

// Windows that the main window's menus open.
enum class ShellTool {
    UserProfile,         // "Профиль"
    UserChangePassword,  // "Сменить пароль"
    FileManager,         // "&Менеджер файлов"
    SystemParameters,    // "Параметры системы"
    ZipTypeTable,        // "Типы запчастей" (Alt+D)
    ZipTypeTree,         // "Типы запчастей" (Alt+Z)
    NewTerminal,         // "appendTrmAction"
};
constexpr int ShellToolCount = 7;

// The file transfers that closing the main window waits for.
class ShellFileTransfers : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Queues for upload the files opened for editing that have changed.
    virtual void saveEditedFiles() = 0;
    virtual bool hasUploads() const = 0;

signals:
    // Sums over the unfinished transfers; (0, 0) when none is left.
    void signal_updateProgress(quint32 position, quint32 total);
    // The upload queue has become empty.
    void uploadsFinished();
};

// What the main window hosts. The windows of the subsystems live in their
// own libraries; the program registers them here before it builds the main
// window, so the shell links none of them. Something not registered is left
// out: no page, no dock, no menu entry.
class ShellRegistry
{
public:
    using WidgetFactory = std::function<QWidget*(QWidget* parent)>;
    using ToolOpener = std::function<void(MainWindow* window)>;

    static void setPageFactory(ShellPage page, WidgetFactory factory);
    static WidgetFactory pageFactory(ShellPage page);

    // The content of the "Мониторинг" dock.
    static void setMonitoringFactory(WidgetFactory factory);
    static WidgetFactory monitoringFactory();

    static void setToolOpener(ShellTool tool, ToolOpener opener);
    static ToolOpener toolOpener(ShellTool tool);

    // Not owned; null when no file manager exists.
    static void setFileTransfers(ShellFileTransfers* transfers);
    static ShellFileTransfers* fileTransfers();

    // Forgets every registration.
    static void clear();
};

#endif // SHELLREGISTRY_H
