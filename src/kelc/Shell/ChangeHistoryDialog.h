#ifndef CHANGEHISTORYDIALOG_H
#define CHANGEHISTORYDIALOG_H

#include <QDialog>

class QWebView;

// The change history of ":/Help/changelog.html" in a web view without
// scripts, plug-ins or network. Links are handed to linkReceiver's slot
// linkClicked(QUrl); the view itself never follows them.
class ChangeHistoryDialog : public QDialog
{
    Q_OBJECT
public:
    ChangeHistoryDialog(QObject* linkReceiver, QWidget* parent);

    QWebView* webView() const { return m_view; }

private:
    QWebView* m_view;
};

// Runs the window modally and discards it once closed.
void showChangeHistory(QObject* linkReceiver, QWidget* parent);

#endif // CHANGEHISTORYDIALOG_H
