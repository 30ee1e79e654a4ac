// Fixture: a text helper that reaches up into the updater.
#include "updater/Run.h"
