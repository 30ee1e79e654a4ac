#pragma once
// The main window: a maximised gradient backdrop with the product logo in
// its bottom-right corner. It opens the status window at the first idle
// moment and ends the program when that window has closed.

#include "forms/Form.h"

class TBackDrop;
class TImage;

class TMainForm : public TForm {
  public:
    explicit TMainForm(TComponent* Owner);
    ~TMainForm() override;

    void FormCreate(TComponent* Sender);
    void FormResize(TComponent* Sender);
    void FormClose(TComponent* Sender, TCloseAction& Action);
    // The idle-fire callback that shows the status window.
    void OpenStatusWindow();

    TBackDrop* Backdrop = nullptr;
    TImage* TamselImage = nullptr;

  private:
    // The status window is scheduled to open and has not opened yet.
    bool FStatusPending = false;
};
