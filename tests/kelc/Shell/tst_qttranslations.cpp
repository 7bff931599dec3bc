// Qt's own texts in the program's language.
#include "ShellResources.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPushButton>
#include <QtTest>

class TestQtTranslations : public QObject
{
    Q_OBJECT

private slots:
    void standardButtonsSpeakRussian()
    {
        // The catalog's presence on disk decides between skipping and testing, so a machine
        // without the Russian files does not report a failure.
        const QString folder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
        if (!QFileInfo::exists(folder + QStringLiteral("/qtbase_ru.qm")))
            QSKIP("Qt's Russian catalogs are not installed (qttranslations5-l10n)");

        QCOMPARE(installQtTranslations(nullptr), 0);
        // Installing comes before the button box is built, since the box looks up its button texts
        // as it creates the buttons.
        QVERIFY(installQtTranslations(QCoreApplication::instance()) >= 1);

        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
        // The ampersand marking the keyboard shortcut is taken out, so only the word itself is
        // compared.
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Отмена"));
        QCOMPARE(box.button(QDialogButtonBox::Save)->text().remove(QLatin1Char('&')), QStringLiteral("Сохранить"));
    }
};

QTEST_MAIN(TestQtTranslations)
#include "tst_qttranslations.moc"
