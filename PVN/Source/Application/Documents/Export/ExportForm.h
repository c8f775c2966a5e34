// What the documents view control uses of the export dialog while it runs: the progress and the preview of a
// tab's document shown on its export items.
#pragma once

#include <cstdint>

namespace PVN
{

class DocumentView;

class IExportForm
{
public:
    virtual ~IExportForm() = default;
    // The framework's release step, before the dialog is freed.
    virtual void release() = 0;
    // Runs the dialog modally; its result.
    virtual std::int32_t run_modal() = 0;
    // The percent on the export items of the view's document (−1 while its exchange works in proxy mode).
    virtual void update_document_progress(DocumentView* view, std::int32_t percent) = 0;
    virtual void update_document_preview(DocumentView* view) = 0;
};

} // namespace PVN
