// The main dialog, the About box and the job dialogs, for whoever shows
// them all.
#pragma once

#include "app/gui/format_dialog.h"
#include "app/gui/job_dialog.h"
#include "app/gui/lists_to_pdb_dialog.h"
#include "app/gui/main_dialog.h"
#include "app/gui/make_dialog.h"
#include "app/gui/pdb_to_lists_dialog.h"
#include "app/gui/scan_text_dialog.h"
