/*
 * Shows a bundled HTML page in a locked-down web view. The constructor restricts the page before
 * it loads the content, so the settings already hold when the HTML is parsed.
 */
#include "ChangeHistoryDialog.h"

#include "ResourceOnlyNetworkAccessManager.h"
#include "ShellResources.h"

#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QTextCodec>
#include <QTextDocument>
#include <QWebPage>
#include <QWebSettings>
#include <QWebView>

ChangeHistoryDialog::ChangeHistoryDialog(QObject* linkReceiver, QWidget* parent)
    : QDialog(parent)
{
    // Comes before the changelog is opened from its resource path below.
    initShellResources();
    setWindowTitle(tr("История изменений приложения"));
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setMinimumSize(screen->size() / 2);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new QWebView(this);
    layout->addWidget(m_view);

    QWebPage* page = m_view->page();
    // The page is the parent, so the manager is deleted with it.
    page->setNetworkAccessManager(new ResourceOnlyNetworkAccessManager(page));
    // Without delegation the view would follow links itself and linkClicked would not be emitted.
    page->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
    QWebSettings* settings = page->settings();
    settings->setAttribute(QWebSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebSettings::PluginsEnabled, false);
    settings->setAttribute(QWebSettings::JavaEnabled, false);
    settings->setAttribute(QWebSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebSettings::DnsPrefetchEnabled, false);
    if (linkReceiver)
        connect(m_view, SIGNAL(linkClicked(QUrl)), linkReceiver, SLOT(linkClicked(QUrl)));

    QFile file(QStringLiteral(":/Help/changelog.html"));
    // The dialog still opens, with an empty view.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    // The codec comes from the byte order mark or the charset the HTML declares, so the file must
    // state its encoding.
    const QString html = QTextCodec::codecForHtml(bytes)->toUnicode(bytes);
    if (Qt::mightBeRichText(html))
        m_view->setHtml(html, QUrl());
}

void showChangeHistory(QObject* linkReceiver, QWidget* parent)
{
    ChangeHistoryDialog dialog(linkReceiver, parent);
    dialog.exec();
}
