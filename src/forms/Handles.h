#pragma once
// Move-only owners of GDI and USER handles, and scope objects that put a
// device context back the way they found it. Each owner knows its own empty
// value and release call; copying one does not compile.

#include <windows.h>

#include <utility>

// A GDI object we created (brush, pen, font, bitmap, region).
template <class Handle> class GdiObject {
  public:
    GdiObject() = default;
    explicit GdiObject(Handle Object) : FObject(Object) {}
    GdiObject(GdiObject&& Other) noexcept : FObject(std::exchange(Other.FObject, nullptr)) {}
    GdiObject& operator=(GdiObject&& Other) noexcept {
        if (this != &Other)
            Reset(std::exchange(Other.FObject, nullptr));
        return *this;
    }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    ~GdiObject() { Reset(); }

    Handle Get() const { return FObject; }
    explicit operator bool() const { return FObject != nullptr; }
    void Reset(Handle Object = nullptr) {
        if (FObject)
            DeleteObject(FObject);
        FObject = Object;
    }

  private:
    Handle FObject = nullptr;
};

using UniqueBrush = GdiObject<HBRUSH>;
using UniquePen = GdiObject<HPEN>;
using UniqueFont = GdiObject<HFONT>;
using UniqueBitmap = GdiObject<HBITMAP>;
using UniqueRegion = GdiObject<HRGN>;

// An icon we loaded or copied (not a shared one from LoadIcon).
class UniqueIcon {
  public:
    UniqueIcon() = default;
    explicit UniqueIcon(HICON Icon) : FIcon(Icon) {}
    UniqueIcon(UniqueIcon&& Other) noexcept : FIcon(std::exchange(Other.FIcon, nullptr)) {}
    UniqueIcon& operator=(UniqueIcon&& Other) noexcept {
        if (this != &Other)
            Reset(std::exchange(Other.FIcon, nullptr));
        return *this;
    }
    UniqueIcon(const UniqueIcon&) = delete;
    UniqueIcon& operator=(const UniqueIcon&) = delete;
    ~UniqueIcon() { Reset(); }

    HICON Get() const { return FIcon; }
    explicit operator bool() const { return FIcon != nullptr; }
    void Reset(HICON Icon = nullptr) {
        if (FIcon)
            DestroyIcon(FIcon);
        FIcon = Icon;
    }

  private:
    HICON FIcon = nullptr;
};

// A window we created without a control object behind it.
class UniqueWindow {
  public:
    UniqueWindow() = default;
    explicit UniqueWindow(HWND Window) : FWindow(Window) {}
    UniqueWindow(UniqueWindow&& Other) noexcept : FWindow(std::exchange(Other.FWindow, nullptr)) {}
    UniqueWindow& operator=(UniqueWindow&& Other) noexcept {
        if (this != &Other)
            Reset(std::exchange(Other.FWindow, nullptr));
        return *this;
    }
    UniqueWindow(const UniqueWindow&) = delete;
    UniqueWindow& operator=(const UniqueWindow&) = delete;
    ~UniqueWindow() { Reset(); }

    HWND Get() const { return FWindow; }
    void Reset(HWND Window = nullptr) {
        if (FWindow && IsWindow(FWindow))
            DestroyWindow(FWindow);
        FWindow = Window;
    }

  private:
    HWND FWindow = nullptr;
};

// A memory device context compatible with another one (or the screen).
class MemoryDC {
  public:
    explicit MemoryDC(HDC Compatible = nullptr) : FDC(CreateCompatibleDC(Compatible)) {}
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;
    ~MemoryDC() {
        if (FDC)
            DeleteDC(FDC);
    }
    HDC Get() const { return FDC; }
    explicit operator bool() const { return FDC != nullptr; }

  private:
    HDC FDC;
};

// GetDC / GetWindowDC of a window (null: the screen), released with ReleaseDC
// on the same window.
class WindowDC {
  public:
    enum Area { Client, Whole };
    explicit WindowDC(HWND Window, Area Part = Client)
        : FWindow(Window), FDC(Part == Client ? GetDC(Window) : GetWindowDC(Window)) {}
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
