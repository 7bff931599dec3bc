#include "QuestionBox.h"

#include "ShownText.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

bool askBeforeStep(QWidget* parent, const QString& text)
{
    // The box belongs to the parent: when a lost session closes the parent
    // while the box waits, the box goes with it.
    QPointer<QMessageBox> box =
        new QMessageBox(QMessageBox::Question, QObject::tr("Предупреждение"), ShownText::wrappable(text),
                        QMessageBox::Ok | QMessageBox::Cancel, parent);
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(QMessageBox::Cancel);
    const int answer = box->exec();
    const bool confirmed = box && answer == QMessageBox::Ok;
    delete box;
    return confirmed;
}
