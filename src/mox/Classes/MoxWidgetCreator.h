#ifndef MOXWIDGETCREATOR_H
#define MOXWIDGETCREATOR_H

#include <QGridLayout>
#include <QString>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

// Fills one widget with a grid of children in reading order, wrapping to the
// next row after a fixed number of columns. Lives on the caller's stack and
// owns nothing: the layout belongs to the filled widget, and every created
// widget is a Qt child of it.
class MoxWidgetCreator
{
public:
    // reserved is kept for the callers' sake and not used.
    MoxWidgetCreator(QWidget* parent, int reserved, int columnCount);

    void setSpacing(int spacing);
    void setContentsMargins(int left, int top, int right, int bottom);

    QGridLayout* layout() const { return m_layout; }
    int row() const { return m_row; }
    int column() const { return m_column; }

    void newRow();
    void skip(int rowSpan, int columnSpan);

    QLabel* addLabel(QLabel*& out, int columnSpan = 1, Qt::Alignment alignment = {});
    QLabel* addLabel(int columnSpan = 1, Qt::Alignment alignment = {});
    QLabel* addLabel(QLabel*& out, const QString& text, int columnSpan = 1, Qt::Alignment alignment = {});
    QLabel* addLabel(const QString& text, int columnSpan = 1, Qt::Alignment alignment = {});

    QPushButton* addPushButton(QPushButton*& out, int columnSpan = 1, Qt::Alignment alignment = {});
    QPushButton* addPushButton(int columnSpan = 1, Qt::Alignment alignment = {});
    QPushButton* addPushButton(QPushButton*& out, const QString& text, int columnSpan = 1,
                               Qt::Alignment alignment = {});
    QPushButton* addPushButton(const QString& text, int columnSpan = 1, Qt::Alignment alignment = {});

    QToolButton* addToolButton(QToolButton*& out, int columnSpan = 1, Qt::Alignment alignment = {});
    QToolButton* addToolButton(int columnSpan = 1, Qt::Alignment alignment = {});
    QToolButton* addToolButton(QToolButton*& out, const QString& text, int columnSpan = 1,
                               Qt::Alignment alignment = {});
    QToolButton* addToolButton(const QString& text, int columnSpan = 1, Qt::Alignment alignment = {});

    QGroupBox* addGroupBox(QGroupBox*& out, int columnSpan = 1, Qt::Alignment alignment = {});
    QGroupBox* addGroupBox(int columnSpan = 1, Qt::Alignment alignment = {});
    QGroupBox* addGroupBox(QGroupBox*& out, const QString& title, int columnSpan = 1,
                           Qt::Alignment alignment = {});
    QGroupBox* addGroupBox(const QString& title, int columnSpan = 1, Qt::Alignment alignment = {});

    QFrame* addHLine(int columnSpan = 1, Qt::Alignment alignment = {});
    QFrame* addVLine(int columnSpan = 1, Qt::Alignment alignment = {});

    QWidget* addWidget(QWidget* widget, int columnSpan = 1, Qt::Alignment alignment = {});

    template<class T>
    T* create(T*& out, int columnSpan = 1, Qt::Alignment alignment = {})
    {
        return out = create<T>(columnSpan, alignment);
    }

    template<class T>
    T* create(int columnSpan = 1, Qt::Alignment alignment = {})
    {
        return placed(new T(m_parentWidget), columnSpan, alignment);
    }

    void addSpacer();
    void addSpacerRow();

private:
    void place(QWidget* widget, int columnSpan, Qt::Alignment alignment);
    // Puts a made widget at the next cell and hands it back as it is.
    template<class T>
    T* placed(T* widget, int columnSpan, Qt::Alignment alignment)
    {
        place(widget, columnSpan, alignment);
        return widget;
    }
    QLabel* makeLabel(const QString* text);
    QFrame* addLine(int shape, int columnSpan, Qt::Alignment alignment);

    QWidget* m_parentWidget;
    QGridLayout* m_layout = nullptr;
    [[maybe_unused]] int m_reserved;
    int m_columnCount;
    int m_row = 0;
    int m_column = 0;
};

#endif // MOXWIDGETCREATOR_H
