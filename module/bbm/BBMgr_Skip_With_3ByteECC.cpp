// The skip scheme under the id of jobs whose image brings three-byte codes in its spare areas.
#include "module/bbm/BBMgr_Skip.h"
#include "module/bbm/Registration.h"

REGISTER_BB_SCHEME(278, "Skip With 3 ByteECC", "BBMgr_Skip_With_3ByteECC", BBMgr_Skip);
