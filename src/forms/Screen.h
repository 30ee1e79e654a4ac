#pragma once
// The screen object: size and resolution of the screen, the program's forms,
// the active form and control, and the cursor shown over the program.

#include <windows.h>

#include <vector>

class TForm;

// Cursors by the system's numbering.
enum TCursorKind : int { crDefault = 0, crArrow = -2, crHourGlass = -11 };

class TScreen {
  public:
    int Width() const;
    int Height() const;
    int PixelsPerInch() const;

    // The program's form that was activated last, or null.
    TForm* ActiveForm() const { return FActiveForm; }
    // The window with the keyboard focus in this thread, or null.
    HWND ActiveControl() const;

    int Cursor() const { return FCursor; }
    // Any value but crDefault shows at once over all the program's windows.
    void SetCursor(int Value);
    // The cursor to show for Cursor() (null for crDefault).
    HCURSOR CursorHandle() const;

    // All existing forms, oldest first.
    const std::vector<TForm*>& Forms() const { return FForms; }

    // Kept up to date by the forms themselves.
    void AddForm(TForm* Form);
    void RemoveForm(TForm* Form);
    void SetActiveForm(TForm* Form) { FActiveForm = Form; }

  private:
    std::vector<TForm*> FForms;
    TForm* FActiveForm = nullptr;
    int FCursor = crDefault;
};

TScreen& Screen();

// Shows Cursor (the hourglass, say) while alive and puts back the cursor it
// found, however the scope ends.
class CursorScope {
  public:
    explicit CursorScope(int Cursor) : FSaved(Screen().Cursor()) { Screen().SetCursor(Cursor); }
    CursorScope(const CursorScope&) = delete;
    CursorScope& operator=(const CursorScope&) = delete;
    ~CursorScope() { Screen().SetCursor(FSaved); }

  private:
    int FSaved;
};
