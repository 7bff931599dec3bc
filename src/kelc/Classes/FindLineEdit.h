#ifndef FINDLINEEDIT_H
#define FINDLINEEDIT_H

#include <QWidget>

class QLineEdit;

// Free-text search field with clear and find buttons; the owning window
// filters on changed().
class FindLineEdit : public QWidget
{
    Q_OBJECT

public:
    explicit FindLineEdit(QWidget* parent = nullptr);
    ~FindLineEdit() override;

    QString text() const;
    QLineEdit* lineEdit() const { return m_lineEdit; }

signals:
    void changed(const QString& text);

public slots:
    // Emits the text as typed, blanks included.
    void find();
    void clear();

private:
    QLineEdit* m_lineEdit = nullptr;
};

#endif // FINDLINEEDIT_H
