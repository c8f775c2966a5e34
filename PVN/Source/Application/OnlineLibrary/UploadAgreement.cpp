#include "Application/OnlineLibrary/UploadAgreement.h"

namespace PVN
{

const std::wstring& get_upload_agreement()
{
    static const std::wstring text =
        L"[\rb]\rPlease read this agreement before you upload a filter.[\r/b]\r It is a contract between you and "
        L"the operator of the Parvane Filter Library ([\rlink=%ls]\r%ls[\r/link]\r). By checking the box below "
        L"you accept it for the filter you are about to upload.[\rbr]\r[\rbr]\r"
        L"[\rb]\rDefinitions.[\r/b]\r [\rb]\r\"Filter\"[\r/b]\r means the filter file you upload together with "
        L"its name, description, keywords, notes and the images the wizard renders from it. [\rb]\r\"Library\""
        L"[\r/b]\r means the online filter library and the programs and web pages through which its users find "
        L"and download filters.[\rbr]\r[\rbr]\r"
        L"[\rb]\r1. What you grant.[\r/b]\r You allow the Library to store the Filter, to show it and its images "
        L"to others, and to let any user download, use and change it, without payment to you. You may remove the "
        L"Filter from the Library later; copies users have already downloaded may still be used.[\rbr]\r[\rbr]\r"
        L"[\rb]\r2. What you promise.[\r/b]\r You made the Filter yourself or have the right to share it on these "
        L"terms, and it contains nothing that is unlawful or that infringes the rights of others.[\rbr]\r[\rbr]\r"
        L"[\rb]\r3. What stays yours.[\r/b]\r You keep the copyright in the Filter. The Library may decline, "
        L"edit the description of, or remove any Filter.[\rbr]\r[\rbr]\r"
        L"[\rb]\r4. Your information.[\r/b]\r Your account name is shown as the author of the Filter. How the "
        L"Library handles your information is described in its privacy policy ([\rlink=%ls]\r%ls[\r/link]\r) and "
        L"on its contact page ([\rlink=%ls]\r%ls[\r/link]\r).[\rbr]\r[\rbr]\r"
        L"[\rb]\r5. Responsibility.[\r/b]\r If a claim is made because the Filter breaks your promises above, "
        L"you are responsible for it.[\rbr]\r[\rbr]\r"
        L"[\rb]\r6. Other terms.[\r/b]\r This agreement may change for later uploads; an upload is governed by "
        L"the agreement you accepted for it.[\rbr]\r[\rbr]\r"
        L"Questions about this agreement: [\rlink=%ls]\r%ls[\r/link]\r.";
    return text;
}

} // namespace PVN
