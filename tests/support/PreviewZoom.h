#pragma once

#include "tests/support/TestSupport.h"

#include <QDialog>
#include <QPrintPreviewWidget>

namespace testsupport {

// While it lives every dialog is answered with Cancel, and each print preview among them is
// counted with the zoom it opened at.
struct PreviewZoom {
    int previews = 0;
    QPrintPreviewWidget::ZoomMode mode = QPrintPreviewWidget::FitToWidth;
    qreal factor = 0;
    ScopedDialogRunner runner{[this](QDialog& d) {
        if (auto* view = d.findChild<QPrintPreviewWidget*>()) {
            ++previews;
            mode = view->zoomMode();
            factor = view->zoomFactor();
        }
        return int(QDialog::Rejected);
    }};
};

} // namespace testsupport
