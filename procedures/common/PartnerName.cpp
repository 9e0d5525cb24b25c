/*
 * Builds SQL naming a partner: its trimmed company, or if that is null or blank, the trimmed
 * surname and name.
 */
#include "procedures/common/PartnerName.h"

namespace VelmoraDll {

std::string partnerNameSql(const std::string& alias)
{
    const std::string a = alias + ".";
    return "COALESCE(NULLIF(TRIM(" + a + "TVRTKA), ''), TRIM(TRIM(COALESCE(" + a + "PREZIME, '')) || ' ' || TRIM(COALESCE(" + a +
           "IME, ''))))";
}

} // namespace VelmoraDll
