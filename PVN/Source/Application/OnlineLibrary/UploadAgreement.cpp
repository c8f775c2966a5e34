#include "Application/OnlineLibrary/UploadAgreement.h"

#include "Application/OnlineLibrary/WizardPages.h"

#include "Zelk_Core/Strings.h"

namespace PVN
{

const wchar_t* get_upload_agreement_format()
{
    return L"[\rb]\rPlease read this agreement carefully before you upload a filter.[\r/b]\r It is a legal "
           L"contract between you and the operator of the Parvane Filter Library ([\rlink=%ls]\r%ls[\r/link]\r). "
           L"By checking the box below and uploading a filter you accept all of its terms for that filter. If you "
           L"do not accept them, do not upload the filter."
           L"[\rbr]\r[\rbr]\r"
           L"[\rb]\rDefinitions[\r/b]\r"
           L"[\rbr]\r[\rbr]\r"
           L"[\rb]\r\"Filter\"[\r/b]\r means the filter file you upload together with its name, description, "
           L"keywords, notes and the images the wizard renders from it. [\rb]\r\"Library\"[\r/b]\r means the "
           L"online filter library, its web pages and the programs through which its users find, rate and "
           L"download filters. [\rb]\r\"Operator\"[\r/b]\r means whoever runs the Library. [\rb]\r\"You\"[\r/b]\r "
           L"means the person or the organisation that uploads the Filter."
           L"[\rbr]\r[\rbr]\r"
           L"[\rb]\r1. Grant of licence[\r/b]\r"
           L"[\rbr]\r[\rbr]\r"
           L"You grant the Operator a worldwide, non-exclusive, royalty-free licence to store, copy and show the "
           L"Filter and its images in the Library, and to let every user of the Library download, use and change "
           L"the Filter for any purpose, [\ru]\rwithout payment to you[\r/u]\r. You may withdraw the Filter from the "
           L"Library at any time; copies that users downloaded before it was withdrawn may still be used."
           L"[\rbr]\r[\rbr]\r"
           L"[\rb]\r2. Your warranties[\r/b]\r"
           L"[\rbr]\r[\rbr]\r"
           L"You warrant that you made the Filter yourself or hold every right needed to share it on these terms; "
           L"that it infringes no copyright, trade mark, patent or other right of anyone; and that it contains "
           L"nothing that is unlawful, offensive or harmful. The Filter is shared [\ru]\ras it is[\r/u]\r: neither "
           L"you nor the Operator promise that it suits any purpose."
           L"[\rbr]\r[\rbr]\r"
           L"[\rb]\r3. Rights in the uploaded material[\r/b]\r"
           L"[\rbr]\r[\rbr]\r"
           L"You keep the copyright in the Filter and every right this agreement does not grant. The Operator may "
           L"review the Filter before it is published, may decline to publish it, may correct its description and "
           L"keywords, and may remove it from the Library at any time without giving a reason."
           L"[\rbr]\r[\rbr]\r"
           L"[\rb]\r4. Your information and the privacy policy[\r/b]\r"
           L"[\rbr]\r[\rbr]\r"
           L"Your account name is shown with the Filter as its author. The Operator keeps the information you give "
           L"with your account and your uploads only to run the Library and to reach you about your filters. How "
           L"it is handled is set out on the contact page ([\rlink=%ls]\r%ls[\r/link]\r) and in the Library's "
           L"privacy policy ([\rlink=%ls]\r%ls[\r/link]\r)."
           L"[\rbr]\r[\rbr]\r"
           L"[\rb]\r5. Indemnification[\r/b]\r"
           L"[\rbr]\r[\rbr]\r"
           L"You will hold the Operator harmless from any claim of a third party that arises because the Filter "
           L"breaks the warranties you gave in section 2, including reasonable costs of defending such a claim."
           L"[\rbr]\r[\rbr]\r"
           L"[\rb]\r6. Miscellaneous[\r/b]\r"
           L"[\rbr]\r[\rbr]\r"
           L"The Operator may change this agreement for later uploads; each upload is governed by the agreement "
           L"you accepted for it. Should one term of this agreement be invalid, the others stay in force. This "
           L"agreement is the whole agreement between you and the Operator about the Filter."
           L"[\rbr]\r[\rbr]\r"
           L"[\rb]\rContact[\r/b]\r"
           L"[\rbr]\r[\rbr]\r"
           L"Questions about this agreement are answered through the contact page: [\rlink=%ls]\r%ls[\r/link]\r.";
}

std::wstring compose_upload_agreement(const AgreementLinks& links)
{
    const auto text = [](const std::wstring& value) { return WizardPages::literal(value); };
    return Zelk::Strings::format(get_upload_agreement_format(), text(links.site).c_str(), text(links.site_text).c_str(),
                                 text(links.contact).c_str(), text(links.contact_text).c_str(),
                                 text(links.privacy).c_str(), text(links.privacy_text).c_str(),
                                 text(links.contact).c_str(), text(links.contact_text).c_str());
}

} // namespace PVN
