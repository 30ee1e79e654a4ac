/*
 * Shows one bitmap or icon at its natural size in the top-left corner of a control, optionally
 * letting the parent show through. Both setters replace whatever picture was there and end in
 * PictureChanged, which measures it and prepares the bitmaps that Paint combines for transparent
 * drawing.
 */
#include "forms/Image.h"

TImage::TImage(TComponent* Owner, TControl* Parent) : TControl(Owner, Parent) {
    TCreateParams Params;
    Params.ClassName = "TImage";
    Params.Style = WS_VISIBLE;
    CreateHandle(Params);
}

bool TImage::LoadBitmap(int ResourceId) {
    auto Bitmap =
        static_cast<HBITMAP>(LoadImageW(GetModuleHandleA(nullptr), MAKEINTRESOURCEW(ResourceId),
                                        IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    // A failed load leaves the current picture in place.
    if (!Bitmap)
        return false;
    SetBitmap(Bitmap);
    return true;
}

// Takes ownership of Bitmap and deletes it when it is replaced, whereas SetIcon keeps a copy and
// leaves the caller's icon alone.
void TImage::SetBitmap(HBITMAP Bitmap) {
    FIcon.Reset();
    FBitmap.Reset(Bitmap);
    PictureChanged();
}

void TImage::SetIcon(HICON Icon) {
    FBitmap.Reset();
    FIcon.Reset(Icon ? CopyIcon(Icon) : nullptr);
    PictureChanged();
}

void TImage::SetTransparent(bool Value) {
    FTransparent = Value;
    Invalidate();
}

void TImage::SetAutoSize(bool Value) {
    FAutoSize = Value;
    if (Value && HasPicture())
        SetBounds(Left(), Top(), FPictureWidth, FPictureHeight);
}

// Prepares the two bitmaps of transparent drawing: a mask that is white
// where the bottom-left pixel's colour is, and the picture with black there.
void TImage::PictureChanged() {
    FMask.Reset();
    FMaskedImage.Reset();
    FPictureWidth = FPictureHeight = 0;
    BITMAP Info{};
    if (FBitmap && GetObjectA(FBitmap.Get(), sizeof(Info), &Info)) {
        FPictureWidth = Info.bmWidth;
        FPictureHeight = Info.bmHeight < 0 ? -Info.bmHeight : Info.bmHeight;
    }
    ICONINFO IconInfo{};
    if (FIcon && GetIconInfo(FIcon.Get(), &IconInfo)) {
        // GetIconInfo hands out copies of the icon's bitmaps.
        UniqueBitmap Colour(IconInfo.hbmColor), Mask(IconInfo.hbmMask);
        if (GetObjectA(Mask.Get(), sizeof(Info), &Info)) {
            FPictureWidth = Info.bmWidth;
            // An icon without a colour bitmap stacks its two masks in one bitmap of double height,
            // so 32 by 64 means a picture 32 high.
            FPictureHeight = Colour ? Info.bmHeight : Info.bmHeight / 2;
        }
    }
    if (FBitmap && FPictureWidth > 0 && FPictureHeight > 0) {
        const int W = FPictureWidth, H = FPictureHeight;
        WindowDC Screen(nullptr);
        MemoryDC Source(Screen.Get());
        SelectScope SelectSource(Source.Get(), FBitmap.Get());
        COLORREF Key = GetPixel(Source.Get(), 0, H - 1);

        FMask.Reset(CreateBitmap(W, H, 1, 1, nullptr));
        MemoryDC Mask(Screen.Get());
        SelectScope SelectMask(Mask.Get(), FMask.Get());
        // When a colour bitmap is copied to a monochrome one, pixels equal to the source's
        // background colour turn white and all others black. Setting Key as that colour makes the
        // copy produce the mask.
        SetBkColor(Source.Get(), Key);
        BitBlt(Mask.Get(), 0, 0, W, H, Source.Get(), 0, 0, SRCCOPY);

        FMaskedImage.Reset(CreateCompatibleBitmap(Screen.Get(), W, H));
        MemoryDC Image(Screen.Get());
        SelectScope SelectImage(Image.Get(), FMaskedImage.Get());
        BitBlt(Image.Get(), 0, 0, W, H, Source.Get(), 0, 0, SRCCOPY);
        // With white background and black text colours the mask expands to pure white and black,
        // so the next copy blackens the key-coloured pixels and leaves the rest.
        SetBkColor(Image.Get(), RGB(255, 255, 255));
        SetTextColor(Image.Get(), RGB(0, 0, 0));
        constexpr DWORD kDestAndNotSource = 0x00220326;
        BitBlt(Image.Get(), 0, 0, W, H, Mask.Get(), 0, 0, kDestAndNotSource);
    }
    if (FAutoSize && HasPicture())
        SetBounds(Left(), Top(), FPictureWidth, FPictureHeight);
    Invalidate();
}

void TImage::Paint(HDC DC) {
    RECT Client{};
    GetClientRect(Handle(), &Client);
    if (FTransparent && Parent()) {
        // The parent paints its own background under this control.
        SavedDC Saved(DC);
        // Shifts the origin so the parent paints the part lying under this control: at Left 30 and
        // Top 20, the parent's point (30, 20) lands on (0, 0).
        OffsetViewportOrgEx(DC, -Left(), -Top(), nullptr);
        SendMessageW(Parent()->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(DC), PRF_CLIENT);
    } else {
        FillRect(DC, &Client, Brush());
    }
    if (FIcon) {
        // Zero sizes without DI_DEFAULTSIZE draw the icon at its own size.
        DrawIconEx(DC, 0, 0, FIcon.Get(), 0, 0, 0, nullptr, DI_NORMAL);
        return;
    }
    if (!FBitmap)
        return;
    MemoryDC Source(DC);
    if (FTransparent && FMask) {
        SavedDC Saved(DC);
        // The mask is monochrome, so these colours decide how it expands. The AND then keeps the
        // background where the mask is white and blackens the picture's shape, and the OR fills
        // that shape from FMaskedImage, whose black parts change nothing.
        SetBkColor(DC, RGB(255, 255, 255));
        SetTextColor(DC, RGB(0, 0, 0));
        {
            SelectScope Select(Source.Get(), FMask.Get());
            BitBlt(DC, 0, 0, FPictureWidth, FPictureHeight, Source.Get(), 0, 0, SRCAND);
        }
        SelectScope Select(Source.Get(), FMaskedImage.Get());
        BitBlt(DC, 0, 0, FPictureWidth, FPictureHeight, Source.Get(), 0, 0, SRCPAINT);
    } else {
        SelectScope Select(Source.Get(), FBitmap.Get());
        BitBlt(DC, 0, 0, FPictureWidth, FPictureHeight, Source.Get(), 0, 0, SRCCOPY);
    }
}

LRESULT TImage::WndProc(UINT Message, WPARAM WParam, LPARAM LParam) {
    // Moved over the parent, the background under the picture is new.
    if (Message == WM_MOVE && FTransparent)
        Invalidate();
    return TControl::WndProc(Message, WParam, LParam);
}
