#pragma once
// An image control that shows a bitmap or an icon. Transparent, the colour of the
// bitmap's bottom-left pixel lets the parent's background show through.

#include "forms/Control.h"

class TImage : public TControl {
  public:
    TImage(TComponent* Owner, TControl* Parent);

    // Loads a bitmap resource of the program; false if there is none.
    bool LoadBitmap(int ResourceId);
    // Takes ownership of a bitmap.
    void SetBitmap(HBITMAP Bitmap);
    // Shows a copy of an icon instead (drawn with its own transparency).
    void SetIcon(HICON Icon);
    bool HasPicture() const { return FBitmap || FIcon; }
    int PictureWidth() const { return FPictureWidth; }
    int PictureHeight() const { return FPictureHeight; }

    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    // Sizes the control to its picture whenever the picture changes.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);

  protected:
    LRESULT WndProc(UINT Message, WPARAM WParam, LPARAM LParam) override;
    void Paint(HDC DC) override;
    bool PaintsItself() const override { return true; }

  private:
    void PictureChanged();

    UniqueBitmap FBitmap;
    UniqueIcon FIcon;
    UniqueBitmap FMask;        // white where the parent shows through
    UniqueBitmap FMaskedImage; // the picture with black where transparent
    int FPictureWidth = 0;
    int FPictureHeight = 0;
    bool FTransparent = false;
    bool FAutoSize = false;
};
