#include "forms/Panel.h"

TCustomPanel::TCustomPanel(TComponent* Owner, TControl* Parent, const std::string& ClassName)
    : TControl(Owner, Parent) {
    TCreateParams Params;
    Params.ClassName = ClassName;
    // What a panel paints depends on its size, so all of it repaints.
    Params.ClassStyle = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    Params.Style = WS_VISIBLE | WS_CLIPCHILDREN;
    CreateHandle(Params);
}

void TCustomPanel::Resize() {
    TControl::Resize();
    // Transparent children show this panel's painting, which has changed.
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}
