#pragma once

// The namespaces of ADO's XML persistence format.
namespace store::xml::ns {

inline constexpr char kSchema[] = "uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882";
inline constexpr char kDataTypes[] = "uuid:C2F41010-65B3-11d1-A29F-00AA00C14882";
inline constexpr char kRowset[] = "urn:schemas-microsoft-com:rowset";
inline constexpr char kRowSchema[] = "#RowsetSchema";

} // namespace store::xml::ns
