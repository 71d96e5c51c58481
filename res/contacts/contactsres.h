// Resource ids of the contact files and the contact import.
#pragma once

#define IDS_FAILED_OPENING_FILE 336
