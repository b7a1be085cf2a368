// The master registration: the steps of order.txt, in order. Where two steps
// store one name, the later one wins, so the order is part of the behaviour.
#include "families.hpp"

extern const vandrel::RegistrationStep vandrel_registration[];
extern const uint32_t vandrel_registration_steps;

int register_all(lua_State* L) {
  using namespace vandrel;
  for (uint32_t i = 0; i < vandrel_registration_steps; i++) {
    const RegistrationStep& s = vandrel_registration[i];
    switch (s.action) {
      case STEP_AREA:
        register_area(L, *s.area);
        break;
      case STEP_CONSTANTS:
        store_constants(L, *s.area);
        break;
      case STEP_WRAPPERS:
        store_wrappers(L, *s.area);
        break;
      case STEP_CALLBACKS:
        store_callbacks(L, *s.area);
        break;
      case STEP_ALIASES:
        store_aliases(L, *s.area);
        break;
      case STEP_STRUCT:
        setup_struct(L, s.part->structs[s.index], s.part->structFunctions + TYPE_FUNCTIONS * s.index);
        break;
      case STEP_TYPEDEF:
        setup_typedef(L, s.part->typedefs[s.index], s.part->typedefFunctions[s.index]);
        break;
    }
  }
  return 1;
}
