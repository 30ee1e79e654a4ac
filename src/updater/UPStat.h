#pragma once
// The status window: shown modally over the main window, it holds the log
// of the run, which starts at the first idle moment of its modal loop.

#include "forms/Form.h"
#include "updater/StatusLog.h"

#include <string>

class TMemo;

class TStatusForm : public TForm, public StatusLog {
  public:
    explicit TStatusForm(TComponent* Owner);
    ~TStatusForm() override;

    void FormCreate(TComponent* Sender);
    // Appends Text to the log (with a line end when EndLine says so) and
    // lets the window repaint at once.
    void WriteStatus(const std::string& Text, LineEnd EndLine) override;
    // Closing the window while the run goes on ends its modal showing once
    // the run is over; a request taken here is withdrawn.
    bool TakeCloseRequest() override;
    // The whole update or uninstall run for the program's arguments, with
    // this window as its log (UpdateRun.h).
    void RunUpdate();

    TMemo* StatusMemo = nullptr;

  private:
    // The run is scheduled and has not started yet.
    bool FRunPending = false;
};

// The one status window while it exists, else null.
extern TStatusForm* StatusForm;
