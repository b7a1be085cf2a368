"""The generator's layouts, rules and totals, checked against the metadata
catalogue (its folder in the VANDREL_WINMETA environment variable)."""
import collections
import gc
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))

from vandrel_gen import rules  # noqa: E402
from vandrel_gen.emit import Emitter  # noqa: E402
from vandrel_gen.machine_types import CType  # noqa: E402
from vandrel_gen.model import Model  # noqa: E402
from vandrel_gen.records import Field  # noqa: E402
from vandrel_gen import kinds  # noqa: E402
from vandrel_gen.__main__ import trampoline_names  # noqa: E402
from vandrel_gen.registration import Order  # noqa: E402

WINMETA = os.environ.get("VANDREL_WINMETA", os.path.join(os.path.dirname(__file__), "..", "..", "..",
                                                          "shared", "winmeta"))
TRAMPOLINES = os.path.join(os.path.dirname(__file__), "..", "..", "bindings", "common", "trampolines.txt")
ORDER = os.path.join(os.path.dirname(__file__), "..", "..", "bindings", "registration", "order.txt")

_model = None


def model():
    global _model
    if _model is None:
        gc.disable()  # as the generator does: the model lives to the end
        _model = Model(WINMETA)
        gc.enable()
    return _model


def items(kind):
    return [(a, x) for a in model().areas for x in getattr(a, kind)]


_named = {}


def named(kind, name):
    """The items of one kind stored under a name, as (namespace, item)."""
    if kind not in _named:
        table = _named[kind] = collections.defaultdict(list)
        for a, x in items(kind):
            table[x.name].append((a.namespace, x))
    return _named[kind].get(name, [])


def one(kind, name):
    """The one item of a kind stored under a name, as (namespace, item)."""
    found = named(kind, name)
    if len(found) != 1:
        raise AssertionError(f"{len(found)} {kind} named {name}")
    return found[0]


class RuleFunctions(unittest.TestCase):
    def test_library_names(self):
        for given, want in [("KERNEL32.dll", "kernel32"), ("IPHLPAPI.DLL", "iphlpapi.dll"),
                            ("winspool.drv", "winspool.drv"), ("FORCEINLINE", "forceinline"),
                            ("api-ms-win-core-path-l1-1-0.dll", "api-ms-win-core-path-l1-1-0")]:
            self.assertEqual(rules.library_name(given), want)

    def test_area_keys(self):
        self.assertEqual(rules.area_key("UI.WindowsAndMessaging"), "ui_windowsandmessaging")
        self.assertEqual(rules.area_key("Devices"), "devices_ieee1394")
        self.assertEqual(rules.area_key("Security.ConfigurationSnapin"), "security_configurationsnapshot")

    def test_struct_aliases(self):
        names = {"WNDCLASSA", "WNDCLASSW", "SP_ORIGINAL_FILE_INFO_A", "SP_ORIGINAL_FILE_INFO_W",
                 "PATCH_OLD_FILE_INFO", "PATCH_OLD_FILE_INFO_A", "PATCH_OLD_FILE_INFO_W", "DATA"}
        self.assertEqual(rules.struct_alias("WNDCLASSA", names, names), "WNDCLASS")
        self.assertEqual(rules.struct_alias("SP_ORIGINAL_FILE_INFO_A", names, names), "SP_ORIGINAL_FILE_INFO")
        self.assertIsNone(rules.struct_alias("PATCH_OLD_FILE_INFO_A", names, names))
        self.assertIsNone(rules.struct_alias("DATA", names, names))
        # A type of the unsuffixed name that is not a record (a callback
        # type, say) keeps its name.
        self.assertIsNone(rules.struct_alias("WNDCLASSA", names, names | {"WNDCLASS"}))

    def test_scoped_enum_members_are_prefixed(self):
        self.assertEqual(rules.constant_name("media_audio", {"Scoped": True}, "Network"),
                         "win32_media_audio_Network")
        self.assertEqual(rules.constant_name("media_audio", {"Scoped": False}, "Network"), "Network")

    def test_function_limits(self):
        fns = [{"Name": f"F{i}"} for i in range(50)]
        self.assertEqual(len(rules.functions_bound("System.Search", fns)), 34)
        self.assertEqual(len(rules.functions_bound("System.Js", fns)), 12)
        self.assertEqual(rules.functions_bound("System.Diagnostics.Debug", fns), [])
        self.assertEqual(rules.functions_bound("Media.Audio.DirectSound", [{"Name": "GetDeviceID"}]), [])


class Layouts(unittest.TestCase):
    def test_layouts_agree_with_the_catalogue(self):
        """Every record but the CONTEXT family has the catalogue's x64 size and
        offsets."""
        m = model()
        bad = []

        def holds_context(rec):
            for f in rec.fields:
                ct = m.layouts.field_ctype(rec, f)
                while ct.kind == "array":
                    ct = ct.elem
                if ct.kind == "struct" and (ct.record.name == "CONTEXT" or holds_context(ct.record)):
                    return True
            return rec.name == "CONTEXT"

        def walk(rec):
            size, _, offsets = m.layouts.layout(rec)
            if not holds_context(rec.owner):
                if rec.data.get("SizeX64") not in (None, size):
                    bad.append((rec, size, rec.data["SizeX64"]))
                for f, off in zip(rec.fields, offsets):
                    if f.get("OffsetX64") not in (None, off):
                        bad.append((rec, f["Name"], off))
            for sub in rec.nested.values():
                walk(sub)

        for rec in m.cat.records.values():
            walk(rec)
        self.assertEqual(bad, [])

    def test_system_context(self):
        sizes = {s.name: s for _, s in items("structs")}
        self.assertEqual(sizes["CONTEXT"].size, 968)
        self.assertEqual(sizes["MINIDUMP_THREAD_CALLBACK"].size, 1000)
        self.assertEqual(sizes["MINIDUMP_THREAD_EX_CALLBACK"].size, 1016)
        self.assertEqual(sizes["MINIDUMP_CALLBACK_INPUT"].size, 1032)
        fields = {f.name: f.get.name for f in sizes["CONTEXT"].fields}
        self.assertEqual(fields["Rip"], "get_i64_at_248")
        self.assertEqual(fields["X0"], "get_i64_at_256")
        self.assertEqual(fields["Lr"], "get_i64_at_496")
        self.assertEqual(fields["VectorControl"], "get_i64_at_920")
        self.assertEqual(fields["LastExceptionFromRip"], "get_i64_at_960")
        self.assertNotIn("X", fields)

    def test_sizes_table(self):
        """The conformance table of type sizes."""
        path = os.path.join(os.path.dirname(__file__), "..", "..", "tests", "data", "sizes.tsv")
        sizes = {s.name: s.size for _, s in items("structs")}
        wrong = []
        with open(path) as f:
            next(f)
            for line in f:
                name, size = line.split()
                if sizes.get(name) != int(size):
                    wrong.append((name, size, sizes.get(name)))
        self.assertEqual(wrong, [])

    def test_flattening(self):
        s = {x.name: x for _, x in items("structs")}

        def fields(name):
            return [(f.name, f.get.name) for f in s[name].fields]

        self.assertEqual([n for n, _ in fields("IN_ADDR")],
                         ["S_un_S_un_b_s_b1", "S_un_S_un_b_s_b2", "S_un_S_un_b_s_b3", "S_un_S_un_b_s_b4",
                          "S_un_S_un_w_s_w1", "S_un_S_un_w_s_w2", "S_un_S_addr"])
        self.assertEqual(fields("INPUT"), [("type", "get_u32_at_0"), ("mi", "get_ref_MOUSEINPUT_at_8"),
                                           ("ki", "get_ref_KEYBDINPUT_at_8"), ("hi", "get_ref_HARDWAREINPUT_at_8")])
        self.assertEqual([n for n, _ in fields("DECIMAL")],
                         ["wReserved", "scale", "sign", "signscale", "Hi32", "Lo32", "Mid32", "Lo64"])
        self.assertEqual(dict(fields("SCOPE_ID"))["Level"], "get_bits_28_4_of_u32_at_0")
        self.assertEqual(dict(fields("MENUBARINFO"))["fBarFocused"], "get_sbits_0_1_of_u32_at_40")
        self.assertEqual(dict(fields("RTL_BALANCED_NODE"))["Balance"], "get_bits_0_2_of_u8_at_16")
        self.assertEqual(dict(fields("PROPERTYKEY"))["fmtid"], "get_ref_Guid_at_0")
        self.assertEqual(dict(fields("VARIANT"))["parray"], "get_pref_SAFEARRAY_at_8")
        # Pointers to pointers to records are references of the record.
        self.assertEqual(dict(fields("PROPVARIANT"))["pparray"], "get_pref_SAFEARRAY_at_8")
        self.assertEqual(dict(fields("DHCP_ALL_OPTIONS"))["VendorOptions"],
                         "get_pref_DHCP_ALL_OPTIONS$_Anonymous_e__Struct_at_24")
        self.assertNotIn("Name", dict(fields("IMAGE_SECTION_HEADER")))
        self.assertEqual(s["APP_LOCAL_DEVICE_ID"].fields, [])

    def test_shared_assignment_functions(self):
        s = {x.name: x for _, x in items("structs")}
        self.assertEqual(s["RECT"].newindex, s["RECTL"].newindex)
        self.assertEqual(s["POINT"].newindex, s["POINTL"].newindex)
        self.assertEqual(s["SIZE"].newindex, s["DISPLAYCONFIG_2DREGION"].newindex)
        self.assertEqual(s["APP_LOCAL_DEVICE_ID"].newindex, "newindex_ignore")
        by_name = collections.defaultdict(set)
        for _, x in items("structs"):
            by_name[x.newindex].add(tuple((f.name, f.set.name) for f in x.fields))
        self.assertEqual([n for n, sets in by_name.items() if len(sets) > 1], [])


class AreaRules(unittest.TestCase):
    """What the areas bind: unbound namespaces, area keys, items left out
    and added."""

    def test_unbound_namespaces(self):
        namespaces = {a.namespace for a in model().areas}
        for ns in ["AI.MachineLearning.DirectML", "AI.MachineLearning.WinML", "System.WinRT.Metadata",
                   "Foundation.Metadata"]:
            self.assertIn(ns, model().cat.namespaces)
            self.assertNotIn(ns, namespaces)
        for ns, name in [("System.WinRT.Metadata", "ASSEMBLYMETADATA"),
                         ("AI.MachineLearning.DirectML", "DML_TENSOR_DESC")]:
            self.assertIn((ns, name), model().cat.types)
            self.assertEqual(named("structs", name), [])

    def test_area_keys(self):
        keys = {a.namespace: a.key for a in model().areas}
        self.assertEqual(keys["Devices"], "devices_ieee1394")
        self.assertEqual(keys["Security.ConfigurationSnapin"], "security_configurationsnapshot")
        self.assertEqual(keys["UI.WindowsAndMessaging"], "ui_windowsandmessaging")

    def test_types_left_out(self):
        """A name that two areas' types have is registered by one of them."""
        for name, left_out, kept, size in [
                ("POLICY_ELEMENT", "NetworkManagement.QoS", "Security.Cryptography", 40),
                ("PIN_INFO", "Media.DirectShow", "Security.Cryptography", 36),
                ("Location", "System.Diagnostics.Debug.Extensions", "Devices.Geolocation", 1)]:
            self.assertIn((left_out, name), model().cat.types)
            ns, s = one("structs", name)
            self.assertEqual((ns, s.size), (kept, size), name)

    def test_constants_left_out(self):
        values = [v["Name"] for t in model().cat.namespaces["NetworkManagement.NetworkPolicyServer"]["Types"]
                  if t["Name"] == "IDENTITY_TYPE" for v in t["Values"]]
        self.assertIn("IAS_IDENTITY_NO_DEFAULT", values)
        self.assertEqual(named("constants", "IAS_IDENTITY_NO_DEFAULT"), [])

    def test_types_added(self):
        """The ANSI trust provider table, set up right before its wide twin."""
        structs = [s for a in model().areas if a.namespace == "Security.Cryptography" for s in a.structs]
        names = [s.name for s in structs]
        i = names.index("VTableProvStruc")
        self.assertEqual(names[i + 1], "VTableProvStrucW")
        ansi, wide = structs[i], structs[i + 1]
        self.assertEqual(ansi.size, 56)
        self.assertEqual([(f.name, f.get.name) for f in ansi.fields], [(f.name, f.get.name) for f in wide.fields])
        self.assertEqual(ansi.fields[-1].name, "pszProvName")


class ConstantRules(unittest.TestCase):
    """Constant values that a rule decides."""

    def check(self, cases):
        for ns, name, kind, value in cases:
            with self.subTest(name):
                have_ns, c = one("constants", name)
                self.assertEqual((have_ns, c.kind, c.value), (ns, kind, value))

    def test_integers(self):
        """Lua integers are signed 64-bit: unsigned values of 2^63 and more,
        and pointers with the top bit, wrap."""
        self.check([
            ("Data.Xml.MsXml", "XHR_PROP_ONDATA_NEVER", "int", -1),  # UInt64 2^64 - 1
            ("Media.MediaFoundation", "MF_INVALID_PRESENTATION_TIME", "int", -(1 << 63)),
            ("Media.KernelStreaming", "KSCAMERA_EXTENDEDPROP_CAPS_RESERVED", "int", -(1 << 56)),
            ("Networking.WinSock", "INVALID_SOCKET", "int", -1),  # Int32 -1 as a 64-bit SOCKET
            ("Foundation", "INVALID_HANDLE_VALUE", "int", -1),  # a pointer
            ("System.Registry", "HKEY_CLASSES_ROOT", "int", -(1 << 31)),
            ("UI.WindowsAndMessaging", "HWND_MESSAGE", "int", -3),
        ])

    def test_floats(self):
        """Single constants are single-precision numbers; doubles stay."""
        self.check([
            ("Graphics.Direct3D10", "D3D10_FLOAT32_TO_INTEGER_TOLERANCE_IN_ULP", "float", 0.6000000238418579),
            ("Graphics.Direct3D10", "D3D10_FTOI_INSTRUCTION_MAX_INPUT", "float", 2147483648.0),
            ("Graphics.Direct3D10", "D3D10_FLOAT16_FUSED_TOLERANCE_IN_ULP", "float", 0.6),  # a Double
        ])

    def test_byte_tables(self):
        self.check([
            ("Globalization", "U8_LEAD3_T1_BITS", "bytes", b"\x20" + b"\x30" * 12 + b"\x10\x30\x30"),
            ("Globalization", "U8_LEAD4_T1_BITS", "bytes", bytes(8) + b"\x1e\x0f\x0f\x0f" + bytes(4)),
        ])

    def test_records(self):
        self.check([
            ("Security", "SECURITY_NT_AUTHORITY", "record", b"\0\0\0\0\0\x05"),
            ("System.Threading", "SRWLOCK_INIT", "record", bytes(8)),
            ("Storage.EnhancedStorage", "PKEY_Title", "record",
             bytes.fromhex("e0859ff2f94f6810ab9108002b27b3d9") + b"\2\0\0\0"),
        ])

    def test_scoped_enumeration_members(self):
        self.check([
            ("Media.Audio", "win32_media_audio_Unknown_Connector", "int", 0),
            ("Security.Cryptography", "win32_security_cryptography_Asymmetric", "int", 1),
        ])
        self.assertEqual(named("constants", "Unknown_Connector"), [])


class TextRules(unittest.TestCase):
    """Text constants whose encoding or text a rule decides."""

    def test_encodings_by_area(self):
        """The 8-bit and wide texts of the areas with encoding rules."""
        for ns, ansi, wide in [
                ("Storage.IscsiDisc", 31, 0), ("Networking.Ldap", 88, 90), ("Security.Cryptography", 625, 619),
                ("Security.Cryptography.UI", 1, 0), ("Storage.Imapi", 2, 1), ("System.ClrHosting", 1, 0),
                ("Devices.ImageAcquisition", 1, 271), ("NetworkManagement.Ndis", 0, 1), ("System.Iis", 31, 28)]:
            kinds = collections.Counter(c.kind for a, c in items("constants") if a.namespace == ns)
            self.assertEqual((kinds["ansi"], kinds["wide"]), (ansi, wide), ns)

    def test_texts(self):
        for ns, name, kind, text in [
                ("Storage.IscsiDisc", "IOCTL_MINIPORT_SIGNATURE_SCSIDISK", "ansi", "SCSIDISK"),
                ("Networking.Ldap", "LDAP_SERVER_FORCE_UPDATE_OID", "ansi", "1.2.840.113556.1.4.1974"),
                ("Networking.Ldap", "LDAP_CONTROL_REFERRALS_W", "wide", "1.2.840.113556.1.4.616"),
                ("Networking.Ldap", "LDAP_CAP_ACTIVE_DIRECTORY_V61_OID", "wide", "1.2.840.113556.1.4.1935"),
                ("Security.Cryptography", "sz_CERT_STORE_PROV_SYSTEM", "wide", "System"),
                ("Security.Cryptography", "szOID_DISALLOWED_HASH", "wide", "1.3.6.1.4.1.311.10.11.15"),
                ("Security.Cryptography", "szOID_KP_PRIVACY_CA", "ansi", "1.3.6.1.4.1.311.21.36"),
                ("Security.Cryptography", "szCACHE_FILE", "ansi", "cardcf"),
                ("Security.Cryptography.UI", "szCERT_CERTIFICATE_ACTION_VERIFY", "ansi",
                 "{7801ebd0-cf4b-11d0-851f-0060979387ea}"),
                ("Storage.Imapi", "IMAPI2FS_FullVersion_STR", "ansi", "1.0"),
                ("Devices.ImageAcquisition", "WIAU_DEBUG_TSTR", "ansi", "S"),
                ("NetworkManagement.Ndis", "DD_NDIS_DEVICE_NAME", "wide", "\\Device\\NDIS"),
                ("System.Iis", "IIS_WEBSOCKET_SERVER_VARIABLE", "ansi", "IIS_WEBSOCK"),
                ("System.Iis", "WEB_CORE_ACTIVATE_DLL_ENTRY", "ansi", "WebCoreActivate"),
                # The header's octal NUL ends the text.
                ("Security.Credentials", "SCARD_ALL_READERS", "wide", "SCard$AllReaders\0")]:
            with self.subTest(name):
                have_ns, c = one("constants", name)
                codec, nul = ("utf-8", b"\0") if kind == "ansi" else ("utf-16-le", b"\0\0")
                self.assertEqual((have_ns, c.kind), (ns, kind))
                self.assertEqual(c.value, text.encode(codec) + nul)


class TypeRules(unittest.TestCase):
    """Typedefs, truth values, UTF-16 units, COM classes and aliases."""

    def test_foundation_scalar_typedefs(self):
        for name, elem, size in [("DWORD", "u32", 4), ("BYTE", "u8", 1), ("WORD", "u16", 2), ("FLOAT", "f32", 4),
                                 ("INT8", "i8", 1), ("UINT64", "i64", 8), ("ULONG_PTR", "i64", 8)]:
            ns, t = one("typedefs", name)
            self.assertEqual((ns, t.elem, t.size), ("Foundation", elem, size), name)

    def test_truth_values(self):
        """BOOL and BOOLEAN results and callback values are booleans; fields
        and typedefs are their integers."""
        self.assertEqual(one("wrappers", "IsWindow")[1].result, "bool")
        self.assertEqual(one("wrappers", "CreateSymbolicLinkW")[1].result, "boolean8")
        self.assertEqual(one("callbacks", "WNDENUMPROC")[1].trampoline, "trampoline_x64_x64_ret_bool")
        self.assertEqual(one("callbacks", "PHIDP_INSERT_SCANCODES")[1].trampoline,
                         "trampoline_x64_x64_u32_ret_boolean8")
        self.assertEqual(one("callbacks", "PIBIO_STORAGE_NOTIFY_DATABASE_CHANGE_FN")[1].trampoline,
                         "trampoline_x64_boolean8_ret_i32")
        fields = {f.name: f.get.name for f in one("structs", "KEY_EVENT_RECORD")[1].fields}
        self.assertEqual(fields["bKeyDown"], "get_i32_at_0")
        self.assertEqual((one("typedefs", "BOOL")[1].elem, one("typedefs", "BOOLEAN")[1].elem), ("i32", "u8"))

    def test_utf16_units_are_signed(self):
        fields = {f.name: f.get.name for f in one("structs", "KEY_EVENT_RECORD")[1].fields}
        self.assertEqual(fields["uChar_UnicodeChar"], "get_i16_at_10")
        fields = {f.name: f.get.name for f in one("structs", "CPINFOEXW")[1].fields}
        self.assertEqual(fields["UnicodeDefaultChar"], "get_i16_at_18")
        self.assertEqual(one("wrappers", "SHStripMneumonicW")[1].result, "i16")

    def test_com_classes(self):
        for ns, name in [("UI.Shell", "ShellLink"), ("Devices.Geolocation", "Location")]:
            have_ns, s = one("structs", name)
            self.assertEqual((have_ns, s.size, s.fields, s.is_class), (ns, 1, [], True))

    def test_struct_aliases(self):
        for name, alias in [("WNDCLASSA", "WNDCLASS"), ("SP_ORIGINAL_FILE_INFO_A", "SP_ORIGINAL_FILE_INFO"),
                            ("PATCH_OLD_FILE_INFO_A", None),  # the area has PATCH_OLD_FILE_INFO
                            ("SEC_WINNT_AUTH_IDENTITY_A", "SEC_WINNT_AUTH_IDENTITY")]:  # beside an enumeration
            self.assertEqual(one("structs", name)[1].alias, alias, name)


class FieldRules(unittest.TestCase):
    """Field accessors that a rule decides."""

    def check(self, cases):
        for record, field, accessor in cases:
            with self.subTest(f"{record}.{field}"):
                fields = {f.name: f.get.name for f in one("structs", record)[1].fields}
                self.assertEqual(fields.get(field), accessor)

    def test_accessors(self):
        self.check([
            ("SW_DEVICE_CREATE_INFO", "pContainerId", "get_pref_Guid_at_32"),  # a GUID*
            ("DIOBJECTDATAFORMAT", "pguid", "get_pref_Guid_at_0"),
            # A pointer to a record of an area that is not bound.
            ("COR_PRF_ASSEMBLY_REFERENCE_INFO", "pMetaData", "get_ptr_at_24"),
            ("RTL_BALANCED_NODE", "Red", "get_bits_0_1_of_u8_at_16")])

    def test_pointers_to_pointers_to_records(self):
        """A pointer to a pointer to a record, at any depth, reads as a
        reference of the record, not as a plain pointer."""
        self.check([
            ("PROPVARIANT", "pparray", "get_pref_SAFEARRAY_at_8"),  # a SAFEARRAY**
            ("LDAPModW", "mod_vals_modv_bvals", "get_pref_LDAP_BERVAL_at_16"),  # a berval** in a union
            ("CERT_VERIFY_CERTIFICATE_TRUST", "prgChain", "get_pref_CERT_CONTEXT_at_120")])  # three deep

    def test_inline_arrays_have_no_accessors(self):
        fields = [f.name for f in one("structs", "LOGFONTW")[1].fields]
        self.assertEqual(fields[-1], "lfPitchAndFamily")
        self.assertNotIn("lfFaceName", fields)


class FunctionRules(unittest.TestCase):
    """Which functions are bound, their aliases, and callback parameters."""

    def test_bound_functions(self):
        for ns, name, bound in [
                ("System.Search", "SQLAllocStmt", True), ("System.Search", "SQLCancel", False),
                ("System.Js", "JsRelease", True), ("System.Js", "JsGetCurrentContext", False),
                ("System.Diagnostics.Debug", "RtlAddFunctionTable", False),
                ("Media.Audio.DirectSound", "DirectSoundCreate", True),
                ("Media.Audio.DirectSound", "GetDeviceID", False)]:
            self.assertIn(name, [f["Name"] for f in model().cat.namespaces[ns]["Functions"]])
            self.assertEqual((ns, name) in [(a.namespace, w.name) for a, w in items("wrappers")], bound, name)
        # TBS's GetDeviceID, not DirectSound's.
        ns, w = one("wrappers", "GetDeviceID")
        self.assertEqual((ns, w.library), ("System.TpmBaseServices", "tbs"))

    def test_function_aliases(self):
        aliases = {alias: target for _, (alias, target) in items("aliases")}
        self.assertEqual(aliases["CreateWindowEx"], "CreateWindowExA")
        self.assertEqual(aliases["MessageBox"], "MessageBoxA")
        self.assertEqual(aliases["IsCharLower"], "IsCharLowerA")
        self.assertNotIn("InternetSetStatusCallback", aliases)  # a function of its own

    def test_wmi_provider_self_parameter(self):
        for name, trampoline in [("MI_Module_Load", "trampoline_x64_x64_ret_void"),
                                 ("MI_Module_Unload", "trampoline_x64_x64_ret_void"),
                                 ("MI_ProviderFT_Load", "trampoline_x64_x64_x64_ret_void"),
                                 ("MI_MethodDecl_Invoke", "trampoline_" + "x64_" * 7 + "ret_void")]:
            self.assertEqual(one("callbacks", name)[1].trampoline, trampoline, name)


class Vocabularies(unittest.TestCase):
    def test_every_code_has_a_kind(self):
        """Every code the model uses names a kind the C++ side defines."""
        for name in trampoline_names(TRAMPOLINES):
            args, result = kinds.trampoline_codes(name)
            self.assertEqual(kinds.trampoline(args, result), name)
            for code in args:
                kinds.cpp("param", code)
            kinds.cpp("ret", result)
        for _, w in items("wrappers"):
            kinds.cpp("res", w.result)
            for code in w.args:
                kinds.cpp("arg", code)
        for _, t in items("typedefs"):
            self.assertEqual(kinds.ELEMENTS[t.elem], t.size, t.name)
        self.assertEqual(kinds.cpp("param", "s276"), "param::S<276>")
        self.assertEqual(kinds.cpp("ret", "i32_denied"), "ret::I32_denied")
        self.assertEqual(kinds.trampoline_codes("trampoline_void_ret_i64"), ([], "i64"))
        for namespace, code in [("arg", "x64"), ("param", "fnptr"), ("res", "boolean"), ("ret", "int64")]:
            with self.assertRaises(ValueError):
                kinds.cpp(namespace, code)

    def test_the_tables_give_codes_of_their_vocabulary(self):
        for table, vocabulary in [(kinds.WRAPPER_ARG_CODES, kinds.WRAPPER_ARGS),
                                  (kinds.WRAPPER_RESULT_CODES, kinds.WRAPPER_RESULTS),
                                  (kinds.CALLBACK_ARG_CODES, kinds.CALLBACK_ARGS),
                                  (kinds.CALLBACK_RESULT_CODES, kinds.CALLBACK_RESULTS),
                                  (kinds.TYPEDEF_ELEMENT_CODES, kinds.ELEMENTS),
                                  (kinds.FIELD_ACCESSOR_CODES, kinds.ACCESSORS)]:
            for key, codes in table.items():
                for code in codes if isinstance(codes, tuple) else (codes,):
                    self.assertTrue(code == kinds.BY_VALUE or code in vocabulary, (key, code))

    def test_types_a_context_does_not_take(self):
        """A type that a context has no code for stops the generator, naming
        the type. The one-byte bool is a callback's only."""
        cbool = CType("cbool", 1)
        for method, subject, shown in [
                ("arg_kind", CType("void"), "void"),
                ("arg_kind", cbool, "cbool"),
                ("result_kind", cbool, "cbool"),
                ("result_kind", CType("int", 3, True), "width=3"),
                ("callback_arg", CType("f32", 4, True), "f32"),
                ("callback_result", CType("f64", 8, True), "f64"),
                ("field_accessors", Field("bDone", 0, cbool), "bDone"),
                ("typedef_type", {"Name": "FLAG", "Def": {"Kind": "Native", "Name": "Boolean"}}, "FLAG")]:
            with self.subTest(method=method, shown=shown):
                with self.assertRaises(ValueError) as caught:
                    getattr(model(), method)(subject)
                self.assertIn(shown, str(caught.exception))


class Emission(unittest.TestCase):
    def test_globals_table_room(self):
        """Every name the registrars store (the totals below: 158,738
        constants, 17,535 wrappers, 18,117 types, 1,895 function and 487
        struct aliases) and 64 to spare."""
        self.assertEqual(Emitter(model(), None, None, [], 64, 8).global_count(), 196772 + 64)


class Totals(unittest.TestCase):
    def test_wrappers(self):
        wrappers = [w for _, w in items("wrappers")]
        self.assertEqual(len(wrappers), 17535)
        self.assertEqual(len({w.name for w in wrappers}), 17535)
        libraries = collections.Counter(w.library for w in wrappers)
        self.assertEqual(len(libraries), 352)
        self.assertEqual(libraries["kernel32"], 1286)
        self.assertEqual(libraries["user32"], 760)
        self.assertEqual(libraries["iphlpapi"], 197)
        self.assertEqual(libraries["iphlpapi.dll"], 4)
        self.assertEqual(libraries["winspool.drv"], 172)
        self.assertEqual(sum(n for lib, n in libraries.items() if lib.startswith("api-ms-win-")), 260)
        self.assertEqual(sum(1 for lib in libraries if lib.startswith("api-ms-win-")), 64)
        results = collections.Counter("structure" if kinds.structure_size(w.result) else w.result for w in wrappers)
        self.assertEqual(dict(results), {
            "i32": 6672, "u32": 4080, "bool": 3389, "ptr": 1346 + 14, "void": 1335, "i64": 345,
            "boolean8": 103, "i8": 102, "u16": 47, "i16": 45, "u8": 21, "structure": 18, "f64": 15, "f32": 3})

    def test_constants(self):
        kinds = collections.Counter(c.kind for _, c in items("constants"))
        self.assertEqual(kinds["int"], 143034)
        self.assertEqual(kinds["float"], 323)
        self.assertEqual(kinds["guid"] + kinds["record"] + kinds["bytes"], 8232)
        self.assertEqual(kinds["ansi"] + kinds["wide"], 7149)
        foundation = [c for a, c in items("constants") if a.namespace == "Foundation"]
        self.assertEqual(len(foundation), 10161)

    def test_types(self):
        structs = [s for _, s in items("structs")]
        typedefs = [t for _, t in items("typedefs")]
        callbacks = [c for _, c in items("callbacks")]
        self.assertEqual(len(typedefs), 437)
        self.assertEqual(len(callbacks), 2969)
        names = [x.name for x in structs + typedefs + callbacks]
        self.assertEqual(len(names), len(set(names)), "a type name registered twice")
        self.assertEqual(len(names), 18117)
        self.assertEqual(sum(1 for s in structs if s.alias and s.name.endswith("_A")), 69)
        self.assertEqual(sum(1 for s in structs if s.alias and not s.name.endswith("_A")), 418)
        self.assertEqual(sum(1 for s in structs if s.is_class), 2500)

    def test_structure_results(self):
        """A structure result names the type whose value it becomes."""
        results = {w.name: (w.result, w.result_type) for _, w in items("wrappers") if kinds.structure_size(w.result)}
        self.assertEqual(results["GetLargestConsoleWindowSize"], ("s4", "COORD"))
        self.assertEqual(results["FtAddFt"], ("s8", "FILETIME"))
        self.assertEqual(results["D2D1ConvertColorSpace"], ("s16", "D2D1_COLOR_F"))
        self.assertEqual(results["NdrClientCall2"], ("s8", "CLIENT_CALL_RETURN"))
        self.assertEqual(len(results), 18)

    def test_function_aliases(self):
        self.assertEqual(len(items("aliases")), 1895)
        names = {a for _, (a, _) in items("aliases")}
        self.assertIn("CreateWindowEx", names)
        self.assertIn("IsCharLower", names)
        self.assertNotIn("InternetSetStatusCallback", names)

    def test_area_totals(self):
        """Each area's stated totals (the cells the table fills)."""
        path = os.path.join(os.path.dirname(__file__), "..", "..", "tests", "data", "area_totals.tsv")
        areas = {a.key: a for a in model().areas}
        wrong = []
        with open(path) as f:
            header = next(f).rstrip("\n").split("\t")
            for line in f:
                row = dict(zip(header, line.rstrip("\n").split("\t")))
                a = areas.get(row["area"])
                if a is None:
                    wrong.append((row["area"], "no such area"))
                    continue
                struct_aliases = sum(1 for s in a.structs if s.alias)
                have = {"constants": len(a.constants), "wrappers": len(a.wrappers), "types": len(a.structs),
                        "typedefs": len(a.typedefs), "callbacks": len(a.callbacks),
                        "function_aliases": len(a.aliases), "struct_aliases": struct_aliases}
                have["globals"] = sum(have.values())
                for column, value in row.items():
                    if column != "area" and value.strip() and int(value) != have[column]:
                        wrong.append((row["area"], column, int(value), have[column]))
        self.assertEqual(wrong, [])

    def test_names_stored_twice(self):
        """Only these names are stored by two registrations (the later wins)."""
        count = collections.Counter()
        for a in model().areas:
            names = [x.name for x in a.constants + a.wrappers + a.structs + a.typedefs + a.callbacks]
            names += [x.alias for x in a.structs if x.alias] + [alias for alias, _ in a.aliases]
            count.update(names)
        count.update(["select"])  # Lua's own, before the bindings
        twice = sorted(n for n, k in count.items() if k > 1)
        ae = ["AE_ACLMOD", "AE_CLOSEFILE", "AE_CONNREJ", "AE_CONNSTART", "AE_CONNSTOP", "AE_LOCKOUT",
              "AE_NETLOGOFF", "AE_NETLOGON", "AE_RESACCESS", "AE_RESACCESSREJ", "AE_SERVICESTAT",
              "AE_SESSLOGOFF", "AE_SESSLOGON", "AE_SESSPWERR", "AE_SRVSTATUS", "AE_UASMOD"]
        self.assertEqual(twice, sorted(ae + ["HTTP_VERSION", "Process", "Reserved1", "URL_COMPONENTS",
                                             "VK_F", "eAll", "select"]))

    def test_trampolines(self):
        catalogue = set(trampoline_names(TRAMPOLINES))
        used = {c.trampoline for _, c in items("callbacks")}
        # One per machine-level signature, and one each for the two access checks.
        self.assertEqual(len(catalogue), 636)
        self.assertEqual(used, catalogue)
        by_name = {c.name: c.trampoline for _, c in items("callbacks")}
        self.assertEqual(by_name["RPC_IF_CALLBACK_FN"], "trampoline_x64_x64_ret_i32_denied")
        self.assertEqual(by_name["I_RpcProxyIsValidMachineFn"], "trampoline_x64_x64_u32_ret_i32_denied")
        self.assertEqual(by_name["RPC_SECURITY_CALLBACK_FN"], "trampoline_x64_ret_void")
        self.assertEqual(by_name["PIBIO_SENSOR_QUERY_STATUS_FN"], "trampoline_x64_x64_ret_i32")
        self.assertEqual(by_name["WNDPROC"], "trampoline_x64_u32_x64_x64_ret_i64")
        self.assertEqual(by_name["FARPROC"], "trampoline_void_ret_i64")
        self.assertEqual(by_name["PAPCFUNC"], "trampoline_x64_ret_void")
        self.assertEqual(by_name["MagImageScalingCallback"], "trampoline_x64_x64_s40_x64_s40_s16_s16_x64_ret_bool")


class RegistrationOrder(unittest.TestCase):
    @staticmethod
    def order(edit=None):
        """The order file, optionally edited: edit(lines) -> lines."""
        with open(ORDER, encoding="utf-8") as f:
            lines = f.read().splitlines()
        if edit is None:
            return Order(ORDER, model())
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False, encoding="utf-8") as f:
            f.write("\n".join(edit(lines)) + "\n")
        try:
            return Order(f.name, model())
        finally:
            os.unlink(f.name)

    def test_the_order(self):
        o = self.order()
        self.assertEqual(sum(1 for s in o.steps if s.action == "register"), 276)
        self.assertEqual(sum(1 for s in o.steps if s.action == "setup"), 32)
        self.assertEqual(len(o.unregistered), 13)
        g = o.globals()
        self.assertEqual(len(g), 196750)
        self.assertEqual(g["select"], ("networking_winsock", "function"))
        self.assertEqual(g["VK_F"], ("ui_input_keyboardandmouse", "type"))
        self.assertEqual(g["Process"], ("system_componentservices", "integer"))
        self.assertEqual(g["URL_COMPONENTS"], ("networking_wininet", "type"))
        self.assertEqual(g["OPERATION_START_PARAMETERS"], ("storage_operationrecorder", "type"))
        self.assertEqual(g["WC_BUTTON"][1], "pointer")

    def test_every_area_is_registered_or_named(self):
        cases = [
            ("a registrar left out", lambda ls: [l for l in ls if l != "register_ui_input_keyboardandmouse"],
             "ui_input_keyboardandmouse is neither registered nor named as left out"),
            ("a set-up left out", lambda ls: [l for l in ls if l != "setup_OPERATION_START_PARAMETERS"],
             "storage_operationrecorder: OPERATION_START_PARAMETERS not registered"),
            ("one kind left out", lambda ls: [l for l in ls if not l.startswith("store_callbacks system_winrt_pdf")],
             "system_winrt_pdf: callbacks not registered"),
            ("a reason missing", lambda ls: [l.split("#")[0] if l.startswith("unregistered ui_input_radial") else l
                                             for l in ls], "needs its reason"),
            ("an unknown type", lambda ls: ls + ["setup_NO_SUCH_TYPE"], "no type 'NO_SUCH_TYPE'"),
            ("an unknown area", lambda ls: ls + ["register_no_such_area"], "no area 'no_such_area'"),
            ("not a step", lambda ls: ls + ["store_types foundation"], "not a registration step"),
        ]
        for name, edit, message in cases:
            with self.subTest(name):
                with self.assertRaises(ValueError) as caught:
                    self.order(edit)
                self.assertIn(message, str(caught.exception))


if __name__ == "__main__":
    unittest.main()
