#include "updater/RunPump.h"

#include "forms/Application.h"

RunPump ApplicationPump() {
    return [] { Application().ProcessMessages(); };
}
