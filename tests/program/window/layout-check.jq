# What breaks the layout of one screen at the window's size, one line each; nothing when it
# holds. Input: a dump answer; --argjson banner true|false: whether this screen shows a banner.
#   - every visible element lies inside the window (an image that covers the window whole is a
#     veil or a backdrop and may reach past it), and so do the cards while they are played;
#   - the banner and the rectangles lie inside the play area;
#   - no banner or rectangle lies over an active button, nor over the cards while they are
#     played (the confirm popups' rectangle lies over a table whose stage is over);
#   - a screen that shows a banner shows one.
def right(r): r[0] + r[2];
def bottom(r): r[1] + r[3];
def overlaps(a; b):
  ([right(a), right(b)] | min) - ([a[0], b[0]] | max) > 1 and ([bottom(a), bottom(b)] | min) - ([a[1], b[1]] | max) > 1;
def within(r; area): r[0] >= area[0] - 1 and r[1] >= area[1] - 1 and right(r) <= right(area) + 1 and bottom(r) <= bottom(area) + 1;
def covers(r; area): r[0] <= area[0] and r[1] <= area[1] and right(r) >= right(area) and bottom(r) >= bottom(area);

[0, 0, .screen[0], .screen[1]] as $window
| .playArea as $play
| [.ads[] | select(.format == "AdBanner" or .format == "AdRectangle")] as $placed
| [if .stage != null and .stage.showing then .cards[] | select(.active and .rect != null) else empty end] as $cards
| (.objects[] | select(.active and .visible == true and .rect != null)
   | select((within(.rect; $window) or covers(.rect; $window)) | not)
   | "\(.path) lies outside the window \($window) at \(.rect)"),
  ($cards[] | select(within(.rect; $window) | not) | "card \(.slot) lies outside the window \($window) at \(.rect)"),
  ($placed[] | select(within(.rect; $play) | not) | "\(.format) lies outside the play area \($play) at \(.rect)"),
  ((.objects[] | select(.active and .visible == true and .interactable == true and .rect != null
                        and (.path | startswith("HouseAds/") | not))) as $button
   | $placed[] | select(overlaps(.rect; $button.rect))
   | "\(.format) at \(.rect) lies over the button \($button.path) at \($button.rect)"),
  ($cards[] as $card | $placed[] | select(overlaps(.rect; $card.rect))
   | "\(.format) at \(.rect) lies over card \($card.slot) at \($card.rect)"),
  (if $banner and ([.ads[] | select(.format == "AdBanner")] | length) == 0 then "no banner on a screen that shows one" else empty end)
