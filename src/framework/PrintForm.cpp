#include "framework/PrintForm.h"
