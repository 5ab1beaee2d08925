/*
 * Shows a report in Qt's modal print preview, over a QPrinter set to the report's zero-margin
 * paper. The preview repaints through paintReport whenever it asks for pages. A save-as-PDF action
 * on the preview's tool bar goes through writeReportPdf. Drawing and saving errors are shown
 * through the dialogs instead of being thrown.
 */
#include "host/reports/ui/report_preview.h"

#include "host/reports/ui/report_painter.h"
#include "platform/dialogs.h"
#include "platform/ui/maximize.h"

#include <QAction>
#include <QFileDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>

namespace vamo::reports {

void showReportPreview(const ReportDocument& document, platform::Dialogs& dialogs, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    // Full page makes coordinates start at the paper's corner, which is what paintReport expects.
    printer.setFullPage(true);
    printer.setPageLayout(reportPageLayout(document.page));

    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName("report_preview");
    preview.setWindowTitle(QStringLiteral("打印预览"));
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&document, &dialogs](QPrinter* target) {
                         platform::runShowingError(dialogs, [&] { paintReport(document, *target); });
                     });
    // The tool bar is the dialog's own child; if none is found, the preview opens without the save
    // action.
    if (auto* toolBar = preview.findChild<QToolBar*>()) {
        toolBar->addSeparator();
        QAction* save = toolBar->addAction(QStringLiteral("保存为PDF"));
        save->setObjectName("save_pdf");
        QObject::connect(save, &QAction::triggered, &preview, [&preview, &document, &dialogs] {
            QString name = QFileDialog::getSaveFileName(&preview, QStringLiteral("保存为PDF"), QString(),
                                                        QStringLiteral("PDF (*.pdf)"));
            if (name.isEmpty()) {
                return;
            }
            // A name typed without the extension gets .pdf appended; a name ending in .PDF, in any
            // case, is kept as it is.
            if (!name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
                name += QStringLiteral(".pdf");
            }
            platform::runShowingError(dialogs, [&] { writeReportPdf(document, name.toStdString()); });
        });
    }
    platform::maximizeOnShow(preview);
    preview.exec();
}

} // namespace vamo::reports
