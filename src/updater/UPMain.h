#pragma once
// The main window: a maximised gradient backdrop with the product logo in
// its bottom-right corner. It opens the status window at the first idle
// moment and ends the program when that window has closed.

#include "forms/Form.h"
#include "updater/UpdateArgs.h"

class TBackDrop;
class TImage;

class TMainForm : public TForm {
  public:
    // A run nobody watches (/VERYSILENT) shows neither this window nor the
    // status window, and goes through them as ever.
    explicit TMainForm(TComponent* Owner, Attendance Attended = Attendance::Attended);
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
