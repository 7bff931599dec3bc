#ifndef ZIPPHOTOWIDGET_H
#define ZIPPHOTOWIDGET_H

#include <QGroupBox>

// The photo box of a part type: 256 × 256 whatever the layout offers. No
// picture is stored for a type yet, so it draws the placeholder.
class ZipPhotoWidget : public QGroupBox
{
    Q_OBJECT
public:
    static constexpr int Side = 256;

    explicit ZipPhotoWidget(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

#endif // ZIPPHOTOWIDGET_H
