// Everything the system calls on its platform, in one include.
#pragma once

#include "port/clock.h"
#include "platform/commdlg.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/format.h"
#include "port/io.h"
#include "platform/localtime.h"
#include "platform/messagebox.h"
#include "port/ports.h"
#include "platform/profile.h"
#include "platform/resources.h"
#include "platform/shell.h"
#include "platform/windef.h"
