#pragma once
// Move-only owners of GDI and USER handles, and scope objects that put a
// device context back the way they found it. Each owner knows its own empty
// value and release call; copying one does not compile.

#include "base/UniqueHandle.h"

#include <windows.h>

// A GDI object we created (brush, pen, font, bitmap, region).
template <class Object> using GdiObject = UniqueHandle<NullHandleTraits<Object, DeleteObject>>;

using UniqueBrush = GdiObject<HBRUSH>;
using UniquePen = GdiObject<HPEN>;
using UniqueFont = GdiObject<HFONT>;
using UniqueBitmap = GdiObject<HBITMAP>;
using UniqueRegion = GdiObject<HRGN>;

// An icon we loaded or copied (not a shared one from LoadIcon).
using UniqueIcon = UniqueHandle<NullHandleTraits<HICON, DestroyIcon>>;

// A window we created without a control object behind it. The system may
// have destroyed it already (with its parent), so it is asked first.
struct WindowTraits {
    using Handle = HWND;
    static Handle Empty() { return nullptr; }
    static void Close(Handle Value) {
        if (IsWindow(Value))
            DestroyWindow(Value);
    }
};
using UniqueWindow = UniqueHandle<WindowTraits>;

// A device context made with CreateDC or CreateCompatibleDC, deleted with
// DeleteDC.
using UniqueDC = UniqueHandle<NullHandleTraits<HDC, DeleteDC>>;

// A memory device context compatible with another one (or the screen).
class MemoryDC : public UniqueDC {
  public:
    explicit MemoryDC(HDC Compatible = nullptr) : UniqueDC(CreateCompatibleDC(Compatible)) {}
};

// GetDC / GetWindowDC of a window (null: the screen), released with ReleaseDC
// on the same window.
class WindowDC {
  public:
    enum class Area { Client, Whole };
    explicit WindowDC(HWND Window, Area Part = Area::Client)
        : FWindow(Window), FDC(Part == Area::Client ? GetDC(Window) : GetWindowDC(Window)) {}
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    ~WindowDC() {
        if (FDC)
            ReleaseDC(FWindow, FDC);
    }
    HDC Get() const { return FDC; }
    explicit operator bool() const { return FDC != nullptr; }

  private:
    HWND FWindow;
    HDC FDC;
};

// BeginPaint / EndPaint.
class PaintScope {
  public:
    explicit PaintScope(HWND Window) : FWindow(Window) { FDC = BeginPaint(Window, &FPaint); }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    ~PaintScope() { EndPaint(FWindow, &FPaint); }
    HDC Get() const { return FDC; }
    const PAINTSTRUCT& Info() const { return FPaint; }

  private:
    HWND FWindow;
    PAINTSTRUCT FPaint{};
    HDC FDC = nullptr;
};

// Selects an object into a device context and puts the previous one back.
class SelectScope {
  public:
    SelectScope(HDC DC, HGDIOBJ Object) : FDC(DC), FOld(SelectObject(DC, Object)) {}
    SelectScope(const SelectScope&) = delete;
    SelectScope& operator=(const SelectScope&) = delete;
    ~SelectScope() {
        if (FOld && FOld != HGDI_ERROR)
            SelectObject(FDC, FOld);
    }

  private:
    HDC FDC;
    HGDIOBJ FOld;
};

// SaveDC / RestoreDC: every setting made in between is undone.
class SavedDC {
  public:
    explicit SavedDC(HDC DC) : FDC(DC), FLevel(SaveDC(DC)) {}
    SavedDC(const SavedDC&) = delete;
    SavedDC& operator=(const SavedDC&) = delete;
    ~SavedDC() {
        if (FLevel)
            RestoreDC(FDC, FLevel);
    }

  private:
    HDC FDC;
    int FLevel;
};
