# The binding layer: shared families plus the units generated from the metadata.
add_library(vandrel_bindings INTERFACE)
