/*
 * Holds the single definition of the handle the header declares.
 */
#include "win/main_dialog_handle.h"

HWND mainDialogHandle;
