// The skip scheme under the id that jobs for large-page Atmel targets use.
#include "module/bbm/BBMgr_Skip.h"
#include "module/bbm/Registration.h"

REGISTER_BB_SCHEME(181, "Skip with Atmel BBM Largepage", "BBMgr_Skip_Atmel_Largepage", BBMgr_Skip);
