#pragma once
// Fixture: ...and a text helper that needs the form (upward, closing a circle).
#include "forms/Form.h"
