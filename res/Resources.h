#pragma once
// Resource identifiers shared by the resource script and the code.
#define IDI_PRODUCT 1
#define IDB_LOGO 100
