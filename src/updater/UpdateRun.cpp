#include "updater/UPStat.h"

// The update or uninstall run, started at the first idle moment of the
// status window's modal loop. Until it is written the window stays open,
// and closing it ends the program.
void TStatusForm::RunUpdate() {}
