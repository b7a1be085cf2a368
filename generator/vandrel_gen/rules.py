"""Named rules: where the system's bindings differ from what the metadata
alone would give. Each rule is one small function or table, used by the
model, and tested on its own.

Everything else is the metadata's plain reading: only the x64 variant of an
item (catalogue.py); scalars, pointers, enumerations and typedefs by the
metadata's native types, interfaces and Windows Runtime types as pointers
(machine_types.py); layouts by the x64 rules with the metadata's packing
(records.py); constants in their own type, texts in the catalogue's table
of encodings, enumeration members as constants (model.py). The metadata's
EntryPoint is not followed: a wrapper looks its function up by its own
name."""
import copy
import struct

# Namespaces that are not bound at all.
def namespace_is_bound(ns):
    """Machine-learning namespaces, the WinRT metadata interfaces and the
    metadata's own attribute classes are not part of the bindings."""
    return not (ns.startswith("AI.MachineLearning") or ns in ("System.WinRT.Metadata", "Foundation.Metadata"))


def area_key(ns):
    """The area's key, in its registrar's name `register_<area>` and in the
    prefix of its scoped enumeration members: the namespace in lower case
    with dots as underscores, except the two areas that carry a name of
    their own."""
    special = {
        "Devices": "devices_ieee1394",  # the IEEE 1394 virtual device area
        "Security.ConfigurationSnapin": "security_configurationsnapshot",
    }
    return special.get(ns, ns.lower().replace(".", "_"))


# Functions.
FUNCTION_LIMITS = {
    # Only the first functions of these areas, in metadata order, are bound.
    "System.Search": 34,
    "System.Js": 12,
}


def functions_bound(ns, functions):
    """The functions of a namespace that get wrappers."""
    if ns == "System.Diagnostics.Debug":
        return []  # the debugging area binds its types, not its functions
    if ns in FUNCTION_LIMITS:
        functions = functions[: FUNCTION_LIMITS[ns]]
    if ns == "Media.Audio.DirectSound":
        # TBS's GetDeviceID is the one bound under that name.
        functions = [f for f in functions if f["Name"] != "GetDeviceID"]
    return functions


def library_name(dll_import):
    """The string passed to LoadLibraryA: the metadata's library with a
    trailing ".dll" removed (case-sensitively) and lower-cased."""
    if dll_import.endswith(".dll"):
        dll_import = dll_import[: -len(".dll")]
    return dll_import.lower()


# Types.
FOUNDATION_SCALAR_TYPEDEFS = [
    # The named scalar types that the metadata writes as native types; the
    # Foundation area has typedef types for them: (name, element kind).
    ("DWORD", "u32"), ("BYTE", "u8"), ("WORD", "u16"), ("FLOAT", "f32"),
    ("INT", "i32"), ("UINT", "u32"), ("INT8", "i8"), ("INT16", "i16"),
    ("INT32", "i32"), ("INT64", "i64"), ("UINT8", "u8"), ("UINT16", "u16"),
    ("UINT32", "u32"), ("UINT64", "i64"), ("INT_PTR", "i64"),
    ("UINT_PTR", "i64"), ("LONG_PTR", "i64"), ("ULONG_PTR", "i64"),
    ("LONG32", "i32"), ("ULONG32", "u32"), ("DWORD32", "u32"),
]

# WCHAR, the metadata's Char (an unsigned UTF-16 unit), is a signed 16-bit
# integer: fields read it through get_i16, functions return it as i16.
CHAR16_SIGNED = True

# Foundation's typedefs that keep their identity as truth values: a
# function's result or a callback's argument or result of one of them is a
# Lua boolean. Fields and parameters of them are their integers.
TRUTH_TYPEDEFS = {
    ("Foundation", "BOOL"): "bool32",
    ("Foundation", "BOOLEAN"): "bool8",
}

# A COM class, of which the metadata gives only the CLSID, is an empty type
# of this size, as C++ sizes an empty class.
COM_CLASS_SIZE = 1


def pointer_target(ref):
    """The type reference a pointer is known by: what it finally leads to,
    whatever its depth, so that a pointer to a pointer to a record reads as
    a reference of the record (PROPVARIANT's pparray, a SAFEARRAY**, as a
    SAFEARRAY)."""
    child = ref["Child"]
    while child["Kind"] in ("PointerTo", "LPArray"):
        child = child["Child"]
    return child


def system_context(record_data):
    """The system's CONTEXT is 968 bytes: where the x64 record keeps its
    512-byte floating-point save area, it has a 248-byte union of the 64-bit
    registers X0 to X28, Fp and Lr, overlaid by the array X of 31 words."""
    data = copy.deepcopy(record_data)
    u64 = {"Kind": "Native", "Name": "UInt64"}
    regs = [{"Name": f"X{i}", "Type": u64, "Attrs": []} for i in range(29)]
    regs += [{"Name": "Fp", "Type": u64, "Attrs": []}, {"Name": "Lr", "Type": u64, "Attrs": []}]
    union = {
        "Name": "_Anonymous_e__Union", "Kind": "Union", "PackingSize": 0, "Attrs": [],
        "Fields": [
            {"Name": "Anonymous", "Attrs": [],
             "Type": {"Kind": "ApiRef", "Name": "_Anonymous_e__Struct", "TargetKind": "Default",
                      "Api": "System.Diagnostics.Debug", "Parents": ["_Anonymous_e__Union"]}},
            {"Name": "X", "Attrs": [], "Type": {"Kind": "Array", "Shape": {"Size": 31}, "Child": u64}},
        ],
        "NestedTypes": [{"Name": "_Anonymous_e__Struct", "Kind": "Struct", "PackingSize": 0,
                         "Attrs": [], "Fields": regs, "NestedTypes": []}],
    }
    data["NestedTypes"] = [union]
    return data


WMI_SELF_CALLBACKS = {"MI_MethodDecl_Invoke", "MI_Module_Load", "MI_Module_Unload"}


def callback_params(ns, t):
    """The parameters of a callback type. The metadata leaves out the
    provider's own `self` pointer that the WMI provider and module function
    types (MI_ProviderFT_..., MI_MethodDecl_Invoke, MI_Module_Load and
    MI_Module_Unload) take first."""
    params = t["Params"]
    name = t["Name"]
    if ns == "System.Wmi" and (name.startswith("MI_ProviderFT_") or name in WMI_SELF_CALLBACKS):
        params = [{"Name": "self", "Type": {"Kind": "PointerTo", "Child": {"Kind": "Native", "Name": "Void"}},
                   "Attrs": []}] + params
    return params


ACCESS_DECIDING_CALLBACKS = {("System.Rpc", "RPC_IF_CALLBACK_FN"), ("System.Rpc", "I_RpcProxyIsValidMachineFn")}


def callback_result(ns, name, code):
    """The result code of a callback type's trampoline. The RPC area's two
    access checks answer RPC_S_ACCESS_DENIED when their Lua function fails,
    so that a failing check refuses: "i32_denied", a trampoline of their own."""
    if (ns, name) in ACCESS_DECIDING_CALLBACKS:
        assert code == "i32", (name, code)
        return "i32_denied"
    return code


RECORD_RULES = {
    ("System.Diagnostics.Debug", "CONTEXT"): system_context,
}


def struct_alias(name, record_names, type_names):
    """The unsuffixed global of an ANSI struct or union type, or None: a
    name ending in "_A" or "A" with a wide twin ending in "_W" or "W" among
    the area's records and no type of the unsuffixed name in the area
    (type_names: its types but the enumerations, which have no global)."""
    for a, w in (("_A", "_W"), ("A", "W")):
        if name.endswith(a):
            base = name[: -len(a)]
            if base + w in record_names and base not in record_names and base not in type_names:
                return base
            return None
    return None


def function_alias(name, wrapper_names):
    """The unsuffixed global of an ANSI function, or None: X for a wrapper
    XA when a wrapper XW exists and none named X, in any area (CreateWindowEx
    is CreateWindowExA). The metadata's own list of such names is not used:
    it pairs types too, per area, and keeps the "_" of "_A"."""
    if name.endswith("A") and name[:-1] + "W" in wrapper_names and name[:-1] not in wrapper_names:
        return name[:-1]
    return None


def constant_name(area_key, enum, value_name):
    """The global of an enumeration member: members of scoped enumerations
    (C++ `enum class`) carry the prefix "win32_<area>_", so that their short
    names (None, Network ...) stay free."""
    if enum.get("Scoped"):
        return f"win32_{area_key}_{value_name}"
    return value_name


# Records.
def member_prefix(prefix, name):
    """The prefix that the fields of a nested record get in the record that
    holds it as member `name`. An anonymous member ("Anonymous",
    "Anonymous2" ...) adds nothing: its fields are reached as the holder's,
    which is what the metadata's name means. A named member adds its name
    and "_" where C writes a dot (IN_ADDR's S_un.S_un_b.s_b1 is the field
    S_un_S_un_b_s_b1)."""
    anonymous = name.startswith("Anonymous") and (name == "Anonymous" or name[9:].isdigit())
    return prefix if anonymous else prefix + name + "_"


def bit_range_first(record_kind, offset):
    """The first bit of a bit range in its storage word. The metadata counts
    the ranges of one word on, one after another; in a union each range is a
    member of its own and begins at bit 0 (RTL_BALANCED_NODE's Balance)."""
    return 0 if record_kind == "Union" else offset


def field_is_bound(field):
    """Whether a field has accessors: a field that is an inline array has
    none (IMAGE_SECTION_HEADER's Name); scripts reach it from the record's
    address."""
    return field.ctype.kind != "array"


def reference_name(ct):
    """The type name that a reference read from a field carries, for a
    field that holds a record or a GUID, or points to one: the record's
    name. A record nested in another is "<outer>$<nested>" and a GUID
    "Guid", names under which no type is registered, so their references
    have no fields."""
    if ct.kind == "guid":
        return "Guid"
    if ct.record.is_nested:
        return ct.record.owner.name + "$" + ct.record.name
    return ct.record.name


def pointer_is_plain(pointee):
    """Whether a pointer to a record reads as a plain pointer, not as a
    reference: it does when the record's area is not bound, as no type
    could be found under its name (COR_PRF_ASSEMBLY_REFERENCE_INFO's
    pMetaData)."""
    return pointee.kind == "struct" and not namespace_is_bound(pointee.record.namespace)


# Types that an area has beyond the metadata: the new type's name, set up
# right before the type it copies the layout of.
RECORD_ADDITIONS = {
    # The ANSI provider table of the trust provider interface, which the
    # metadata has only in its wide form; the same layout.
    ("Security.Cryptography", "VTableProvStrucW"): "VTableProvStruc",
}

# Items that an area leaves out although the metadata has them.
LEFT_OUT_TYPES = {
    # These names belong to another area's type, registered earlier.
    ("NetworkManagement.QoS", "POLICY_ELEMENT"),  # cryptography's policy element
    ("Media.DirectShow", "PIN_INFO"),  # the smart card PIN information
    ("System.Diagnostics.Debug.Extensions", "Location"),  # the geolocation class
}
LEFT_OUT_CONSTANTS = {
    ("NetworkManagement.NetworkPolicyServer", "IAS_IDENTITY_NO_DEFAULT"),
}


# Constants.
def lua_integer(value):
    """An integer constant as a Lua integer, which is signed 64-bit: a value
    of 2^63 or more (an unsigned 64-bit one, or a pointer's bits) is the
    negative number of the same 64 bits (XHR_PROP_ONDATA_NEVER, 2^64 - 1,
    is -1)."""
    return value - (1 << 64) if value >= 1 << 63 else value


def float_value(value, single):
    """A floating-point constant's value. The metadata writes a Single as
    its shortest decimal (0.6); the constant is the single-precision number
    itself (0.6000000238418579), as a C float constant is."""
    return struct.unpack("<f", struct.pack("<f", value))[0] if single else value


# Texts of the metadata that are byte tables: their characters are the
# bytes, with no NUL added, one writable copy per name.
BYTE_TABLES = {("Globalization", "U8_LEAD3_T1_BITS"), ("Globalization", "U8_LEAD4_T1_BITS")}


def text_encoding(ns, name, listed):
    """Whether a text constant is ANSI or wide, where the areas state it
    differently from the encodings table."""
    if ns == "Storage.IscsiDisc":
        return "ansi"  # every text of the iSCSI area is 8-bit
    if ns == "Networking.Ldap":
        # LDAP's unsuffixed texts are 8-bit, their _W twins wide; one OID
        # text is wide although unsuffixed.
        if name.endswith("_W") or name == "LDAP_CAP_ACTIVE_DIRECTORY_V61_OID":
            return "wide"
        return "ansi"
    return TEXT_ENCODINGS.get((ns, name), listed)


CRYPTOGRAPHY_WIDE = [
    "CERT_DEFAULT_OID_PUBLIC_KEY_SIGN", "CERT_DEFAULT_OID_PUBLIC_KEY_XCHG",
    "CMSG_OID_CAPI1_GEN_CONTENT_ENCRYPT_KEY_FUNC", "CMSG_OID_CAPI1_EXPORT_KEY_TRANS_FUNC",
    "CMSG_OID_CAPI1_EXPORT_KEY_AGREE_FUNC", "CMSG_OID_CAPI1_EXPORT_MAIL_LIST_FUNC",
    "CMSG_OID_CAPI1_IMPORT_KEY_TRANS_FUNC", "CMSG_OID_CAPI1_IMPORT_KEY_AGREE_FUNC",
    "CMSG_OID_CAPI1_IMPORT_MAIL_LIST_FUNC", "szOID_DISALLOWED_HASH",
    # The unsuffixed store provider names are wide, their _W twins 8-bit.
    "sz_CERT_STORE_PROV_FILENAME", "sz_CERT_STORE_PROV_SYSTEM", "sz_CERT_STORE_PROV_SYSTEM_REGISTRY",
    "sz_CERT_STORE_PROV_PHYSICAL", "sz_CERT_STORE_PROV_SMART_CARD", "sz_CERT_STORE_PROV_LDAP",
]
CRYPTOGRAPHY_ANSI = [
    "szOID_RFC3161v21_counterSign", "szOID_RFC3161v21_thumbprints", "szOID_KP_PRIVACY_CA",
    "szOID_NTDS_CA_SECURITY_EXT", "szOID_NTDS_OBJECTSID", "szOID_CERT_DISALLOWED_CA_FILETIME_PROP_ID",
    # Smart card file and directory names.
    "szBASE_CSP_DIR", "szINTERMEDIATE_CERTS_DIR", "szCACHE_FILE", "szCARD_IDENTIFIER_FILE",
    "szCONTAINER_MAP_FILE", "szROOT_STORE_FILE", "szUSER_SIGNATURE_CERT_PREFIX",
    "szUSER_KEYEXCHANGE_CERT_PREFIX", "szUSER_SIGNATURE_PRIVATE_KEY_PREFIX",
    "szUSER_SIGNATURE_PUBLIC_KEY_PREFIX", "szUSER_KEYEXCHANGE_PRIVATE_KEY_PREFIX",
    "szUSER_KEYEXCHANGE_PUBLIC_KEY_PREFIX",
]

TEXT_ENCODINGS = {
    ("Security.Cryptography.UI", "szCERT_CERTIFICATE_ACTION_VERIFY"): "ansi",
    ("Storage.Imapi", "IMAPI2FS_FullVersion_STR"): "ansi",
    ("System.ClrHosting", "DEPRECATED_CLR_API_MESG"): "ansi",
    **{("Security.Cryptography", n): "wide" for n in CRYPTOGRAPHY_WIDE},
    **{("Security.Cryptography", n): "ansi" for n in CRYPTOGRAPHY_ANSI},
    ("Devices.ImageAcquisition", "WIAU_DEBUG_TSTR"): "ansi",
    ("NetworkManagement.Ndis", "DD_NDIS_DEVICE_NAME"): "wide",
    # Export names and server variables of the web server API are 8-bit.
    ("System.Iis", "IIS_WEBSOCKET_SERVER_VARIABLE"): "ansi",
    ("System.Iis", "WEB_CORE_ACTIVATE_DLL_ENTRY"): "ansi",
    ("System.Iis", "WEB_CORE_SHUTDOWN_DLL_ENTRY"): "ansi",
    ("System.Iis", "WEB_CORE_SET_METADATA_DLL_ENTRY"): "ansi",
}


def text_value(value):
    """The text of a string constant. Where a header wrote an octal NUL
    ("\\000") inside a text, the metadata holds a NUL followed by "00"; the
    text has the NUL alone."""
    return value.replace("\x0000", "\x00")


# The program.
# Room in the globals table beyond the names the registrars store, for Lua's
# standard libraries and the host's own globals.
GLOBALS_SPARE = 64
