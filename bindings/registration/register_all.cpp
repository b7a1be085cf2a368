// The master registration: every API area's registrar, in one fixed order.
#include "host.hpp"

int register_all(lua_State* L) {
  (void)L;
  return 1;
}
