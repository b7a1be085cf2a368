// The master registration: the steps of order.txt, in order. Where two steps
// store one name, the later one wins, so the order is part of the behaviour.
#include "register_all.hpp"

#include "families.hpp"

int register_all(lua_State* L) {
  vandrel::begin_registration(L);
  for (uint32_t i = 0; i < vandrel_registration_steps; i++) vandrel::run_step(L, vandrel_registration[i]);
  vandrel::end_registration(L);
  return 1;
}
