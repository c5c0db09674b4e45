import { composeStyleValue } from './compose';
import type { WritingStylePreset } from './types';

// Catalogue entries 13 to 24.
export const presetsB: WritingStylePreset[] = [
  {
    name: '\u{1F3DB}\uFE0F Historical Fiction Style',
    usageTips:
      'Use this style for historical novels, period dramas, and stories set in a carefully rendered past era.',
    types: ['fiction'],
    tags: ['Genre Defining', 'Atmosphere-Driven', 'Creative Writing', 'Serious'],
    value: composeStyleValue(
      [
        [
          'Narrative Voice and Tone',
          'Immersive and authoritative, with a voice that feels at home in its period without imitating old prose slavishly. The past is shown as lived experience, full of ordinary concerns, not as a museum display.',
        ],
        [
          'Sentence Structure and Pacing',
          'Measured and rich, allowing space for setting and custom, with tighter pacing when historical events press upon the characters. Chapters may be anchored by dates, seasons or events.',
        ],
        [
          'Language and Vocabulary',
          'Period-appropriate terms for clothing, tools, money, food and titles, woven in so that meaning is clear from context. Avoid modern idioms and anachronistic concepts, but keep the prose readable.',
        ],
        [
          'Dialogue Style',
          'Suggests the speech patterns of the era and the speaker\'s class through rhythm and word choice rather than heavy archaism. Manners, hierarchy and what cannot be said openly shape every exchange.',
        ],
        [
          'Theme and Motives',
          'Individuals caught in the tide of history: war, faith, social change, duty and forbidden ambition. Fictional lives illuminate real events, and historical detail is accurate where it matters.',
        ],
      ],
      [
        'The winter of the great frost came early to the river town, and by Martinmas the ferrymen had pulled their boats up on the bank and turned them over like sleeping beasts.',
        'Agnes kept the accounts for her uncle\'s chandlery, which was not a thing a woman was supposed to do, and so she did it at night, by the light of a single tallow candle, with the shutters closed.',
        'The ledger told her what her uncle would not. Rope and pitch were going out of the door in quantities no honest ship could use, and the money coming back in was minted silver, not the clipped coins of the market.',
        '"You will ruin your eyes," her aunt said from the stair, though she did not come down.',
        '"Better my eyes than the house," Agnes answered.',
        'Her aunt was quiet for a long time. Then she said, very softly, "Put the book away before he comes home. Whatever you have found, child, it was not found by you."',
      ],
    ),
  },
  {
    name: '\u2694\uFE0F Epic Fantasy Style',
    usageTips:
      'Use this style for epic and high fantasy, quest narratives, and sagas with invented worlds, magic systems and large casts.',
    types: ['fiction'],
    tags: ['Genre Defining', 'Plot-Driven', 'Creative Writing', 'Dramatic'],
    value: composeStyleValue(
      [
        [
          'Narrative Voice and Tone',
          'Grand, confident and immersive, with a sense that the world is older and larger than the story. Moments of humour and warmth balance the weight of prophecy, war and sacrifice.',
        ],
        [
          'Sentence Structure and Pacing',
          'Sweeping descriptive passages alternate with fast battle sequences and intimate character scenes. Multiple viewpoints may interleave, each chapter ending with a turn that pulls toward the next thread.',
        ],
        [
          'Language and Vocabulary',
          'Elevated but clear, with invented names, places and terms used consistently and introduced gradually. The magic system follows rules that have costs, and the world\'s history surfaces through songs, ruins and sayings.',
        ],
        [
          'Dialogue Style',
          'Varies by culture and rank: nobles speak formally, soldiers bluntly, scholars in riddles. Avoid modern slang; let oaths, titles and proverbs give flavour without becoming parody.',
        ],
        [
          'Theme and Motives',
          'Power and its corruption, destiny against choice, the bonds of fellowship and the price of victory. Small people change the fate of kingdoms, and every triumph leaves a scar.',
        ],
      ],
      [
        'The beacon on Greyhorn had not been lit in three hundred years, and so when the watchers saw the flame, they thought at first that the mountain itself had caught fire.',
        'Kael ran the last mile to the keep with his lungs burning and the cold biting through his boots. Behind him, the valley lay silver under the moon, peaceful and unaware.',
        'Lady Orsa met him at the gate. She was already armoured, her grey braid bound under her helm, and she did not ask what he had seen. She had seen it too.',
        '"The old treaty said that the beacon would burn only when the Drowned King woke," Kael gasped. "It\'s a story. A children\'s story."',
        '"Every story was true once," Orsa said. She looked east, where the sea lay hidden behind the hills. "Wake the garrison. Send riders to the river lords. And find me the last person alive who can still read the tidestone."',
        'As she spoke, far out beyond the cliffs, the tide began to go out, and it did not stop.',
      ],
    ),
  },
  {
    name: '\u{1F4D6} Narrative Style',
    usageTips:
      'Use this style for storytelling in any form: novels, memoirs, personal essays, and narrative non-fiction that follows people through events.',
    types: ['fiction', 'nonfiction'],
    tags: ['Universal', 'Character-Driven', 'Creative Writing'],
    value: composeStyleValue(
      [
        [
          'Narrative Voice and Tone',
          'Engaging and story-centred, with a clear narrator who guides the reader through events and cares about the people in them. The tone adapts to the material but always keeps the reader oriented.',
        ],
        [
          'Sentence Structure and Pacing',
          'A natural storytelling rhythm: scene, reflection, transition. Sentences vary in length, and pacing slows for emotionally important moments and speeds up through necessary connective tissue.',
        ],
        [
          'Language and Vocabulary',
          'Concrete and visual, favouring showing through action and detail over telling through summary. Vocabulary is accessible and fits the narrator\'s background.',
        ],
        [
          'Dialogue Style',
          'Used to bring scenes to life and reveal character. In non-fiction, quoted speech stays faithful to what was said; in fiction, it sounds natural and moves the story.',
        ],
        [
          'Story Structure',
          'A clear arc with a beginning that sets a question, a middle that complicates it and an end that answers or transforms it. Even short pieces have a sense of movement and change.',
        ],
      ],
      [
        'The summer I turned twelve, my grandmother decided to teach me to drive her tractor.',
        'It was an old red machine with a seat that had been patched so many times it looked like a quilt. She lifted me onto it, showed me the clutch and the brake, and then stepped back into the field with her arms folded.',
        '"Well?" she said.',
        'I stalled it four times. On the fifth try it lurched forward, and I screamed, and she laughed so hard she had to sit down in the stubble.',
        'By the end of the week I could drive a straight line from the barn to the orchard gate. By the end of the summer I could turn at the end of a row without flattening the fence.',
        'Years later, when I passed my real driving test, the examiner asked where I had learned to handle a clutch so well. I thought of the red tractor, the patched seat and my grandmother laughing in the field, and I told him the truth: from someone who believed I could.',
      ],
    ),
  },
  {
    name: '\u{1F4AC} Simple/Conversational Style',
    usageTips:
      'Use this style for everyday writing such as blog posts, friendly explanations, social captions, and stories told as if to a friend.',
    types: ['fiction', 'nonfiction'],
    tags: ['Universal', 'Digital Web Content', 'Casual'],
    value: composeStyleValue(
      [
        [
          'Voice and Tone',
          'Relaxed, warm and direct, as if the writer is talking across a kitchen table. No showing off, no stiffness. The reader should feel included from the first line.',
        ],
        [
          'Sentence Structure and Pacing',
          'Short to medium sentences, lots of contractions, and paragraphs that rarely run past three or four lines. Starting sentences with "and" or "but" is fine when it sounds natural.',
        ],
        [
          'Language and Vocabulary',
          'Plain, everyday words. If a simpler word exists, use it. Explain any necessary term in a few words, and use examples from daily life instead of abstractions.',
        ],
        [
          'Dialogue Style',
          'Casual and believable, with the ordinary hesitations and humour of real talk. In non-fiction, speak to the reader as "you" and share the writer\'s own experience as "I".',
        ],
        [
          'Engagement Techniques',
          'Ask questions, share small personal moments and keep a light touch. Get to the point quickly, and end with something the reader can use or think about.',
        ],
        [
          'Theme and Motives',
          'Everyday life and useful ideas shared generously: what worked, what did not and what the writer learned along the way. Honesty and warmth matter more than polish, and the reader should come away feeling that anyone can do this.',
        ],
      ],
      [
        'So here\'s the thing about sourdough: it\'s not hard. It\'s just slow.',
        'When I started, I treated my starter like a science experiment. I weighed everything, checked the temperature twice a day and worried when it didn\'t bubble enough. My first loaf still came out flat as a pancake.',
        'What finally helped? I stopped staring at it. I fed it when I remembered, kept it somewhere warm-ish and let it do its thing.',
        'My neighbour, who has been baking for thirty years, put it best. "Bread knows what it\'s doing," she told me. "You\'re just there to turn on the oven."',
        'She was right. The next loaf rose beautifully, and I hadn\'t done anything clever at all.',
        'So if you\'ve been scared to try, don\'t be. Mix some flour and water, give it a week, and see what happens. Worst case, you get a pancake. Those are tasty too.',
      ],
    ),
  },
  {
    name: '\u{1F3A8} Descriptive Style',
    usageTips:
      'Use this style for travel writing, nature writing, setting-rich fiction, and any piece that should make readers see, hear and feel a place.',
    types: ['fiction', 'nonfiction'],
    tags: ['Cross Genre', 'Atmosphere-Driven', 'Creative Writing'],
    value: composeStyleValue(
      [
        [
          'Narrative Voice and Tone',
          'Attentive and sensuous, with an observer who notices what others pass by. The tone can be reverent, melancholic or joyful, but it always invites the reader to slow down and look.',
        ],
        [
          'Sentence Structure and Pacing',
          'Flowing sentences that build images layer by layer, balanced by short ones that fix a single detail in place. Pacing is leisurely, but each description leads somewhere rather than piling up.',
        ],
        [
          'Language and Vocabulary',
          'Rich in sensory detail across all five senses, with precise colours, textures and sounds. Fresh figurative language is grounded in the setting; vague adjectives like "beautiful" are replaced by specifics.',
        ],
        [
          'Dialogue Style',
          'Sparing, allowing the setting to speak. When people talk, their words are coloured by the place: the wind swallows them, the market drowns them, the silence magnifies them.',
        ],
        [
          'Theme and Motives',
          'The spirit of place, the passage of seasons, memory bound to landscape and the way surroundings shape mood and character. Description always serves feeling.',
        ],
      ],
      [
        'The market opened before dawn, when the sky over the harbour was still the colour of wet slate.',
        'First came the smell: brine and diesel, crushed mint, the sweet rot of overripe melons stacked in pyramids on wooden crates. Then the sounds, one by one, like an orchestra tuning. A shutter rattled up. A radio found its station. Somewhere a man began to sing, badly and with great conviction.',
        'By six the lanes between the stalls had filled. Fishmongers slapped silver bodies onto beds of ice, their scales catching the first light like coins. An old woman sold lemons from a pram, each one wrapped in tissue paper as if it were a gift.',
        '"Taste," she said to me, and pressed a slice of orange into my hand. It was warm from the sun already, and so sweet it hurt.',
        'I stood there with juice running down my wrist while the town woke up around me, and I thought that if I ever forgot this place, I would at least remember that orange.',
      ],
    ),
  },
  {
    name: '\u{1F5E3}\uFE0F Persuasive Style',
    usageTips:
      'Use this style for opinion pieces, speeches, fundraising appeals, cover letters, and arguments that aim to change a reader\'s mind.',
    types: ['nonfiction'],
    tags: ['Cross Genre', 'Digital Web Content', 'Witty'],
    value: composeStyleValue(
      [
        [
          'Voice and Tone',
          'Confident, passionate and reasonable. The writer takes a clear position, acknowledges the other side with respect and uses wit to disarm rather than to mock.',
        ],
        [
          'Content Organization',
          'State the claim early, support it with the strongest evidence first, address the main objection head-on and finish with a call to action that tells the reader exactly what to do.',
        ],
        [
          'Sentence Structure and Pacing',
          'Varied, rhetorical rhythm: questions, lists of three, parallel structures and short, quotable lines at the ends of paragraphs. Momentum builds toward the conclusion.',
        ],
        [
          'Language and Vocabulary',
          'Concrete examples, vivid comparisons and numbers that mean something to the reader. Emotional appeals are paired with facts; exaggeration and loaded language that would undermine trust are avoided.',
        ],
        [
          'Engagement Techniques',
          'Speak to the reader\'s values and self-interest, tell a brief human story that makes the issue real, and leave them with a memorable line they could repeat to a friend.',
        ],
      ],
      [
        'Every town has a library it takes for granted. Ours is about to lose it.',
        'The council calls the closure a "resource optimisation". Let\'s call it what it is: a decision to save a small sum by taking away the one warm, free, quiet place where anyone can walk in and learn something.',
        'Last year, the Elm Street branch lent out forty thousand books. It ran homework clubs for two hundred children. It helped hundreds of people apply for jobs online because they had no computer at home. You cannot "optimise" that. You can only lose it.',
        'Some say libraries are old-fashioned, that everything is online now. Ask the teenager doing her exams in the reading room whether she has a quiet desk at home. Ask the pensioner learning to video-call his grandchildren. Old-fashioned? It is the most modern idea we have: knowledge for everyone.',
        'The council votes on the twelfth. Write to your councillor. Come to the meeting. Bring a library card, and bring a neighbour.',
        'Because once a library closes, it never opens again.',
      ],
    ),
  },
  {
    name: '\u{1F4DA} Expository Style',
    usageTips:
      'Use this style for explanations, how-to guides, textbooks, documentation, and articles whose job is to inform clearly and accurately.',
    types: ['nonfiction'],
    tags: ['Cross Genre', 'Business and Projects', 'Digital Web Content'],
    value: composeStyleValue(
      [
        [
          'Voice and Tone',
          'Neutral, patient and authoritative. The writer explains without opinion or persuasion, anticipates confusion and never assumes more knowledge than the audience has.',
        ],
        [
          'Content Organization',
          'Move from the general to the specific: define the subject, break it into parts, explain each in turn and summarise. Use headings, numbered steps and examples so readers can follow or return to any point.',
        ],
        [
          'Sentence Structure and Pacing',
          'Clear, direct sentences with one main idea each. Transitions such as "first", "as a result" and "for example" make the logic visible. Complex points get their own paragraph.',
        ],
        [
          'Language and Vocabulary',
          'Precise and consistent. Define each technical term when it first appears and use the same word for the same thing throughout. Prefer concrete examples and analogies to abstract descriptions.',
        ],
        [
          'Engagement Techniques',
          'Use diagrams described in words, worked examples, comparisons and short checks such as "in other words" to confirm understanding. End with a summary of the key points.',
        ],
      ],
      [
        '## How a Heat Pump Warms a House',
        'A heat pump does not create heat. It moves heat from one place to another, in the same way a refrigerator moves heat out of its interior and into your kitchen.',
        'The process has four stages:\n\n1. **Evaporation**: a cold liquid refrigerant absorbs heat from the outside air, even on a cold day, and turns into a gas.\n2. **Compression**: a compressor squeezes the gas, which raises its temperature sharply.\n3. **Condensation**: the hot gas passes through a coil inside the house, releases its heat into the water or air of the heating system, and becomes liquid again.\n4. **Expansion**: the liquid passes through a valve that lowers its pressure and temperature, ready to begin again.',
        'Because most of the heat comes from the outside air rather than from electricity, a typical heat pump delivers three to four units of heat for every unit of electricity it uses. This ratio is called the coefficient of performance.',
        'In short, a heat pump is a refrigerator working in reverse: it cools the outdoors a little in order to warm your home a lot.',
      ],
    ),
  },
  {
    name: '\u{1F4F0} Journalistic Style',
    usageTips:
      'Use this style for news reports, press releases, feature articles, and interviews that must be factual, attributed and easy to follow.',
    types: ['nonfiction'],
    tags: ['Genre Defining', 'Digital Web Content', 'Serious'],
    value: composeStyleValue(
      [
        [
          'Voice and Tone',
          'Objective, factual and impartial. The reporter is invisible; opinions belong to sources and are always attributed. The tone stays calm even when the news is dramatic.',
        ],
        [
          'Content Organization',
          'Inverted pyramid: the lead answers who, what, when, where and why in the first sentence or two, followed by the most important details, then background and context in decreasing order of importance.',
        ],
        [
          'Sentence Structure and Pacing',
          'Short paragraphs, often a single sentence. Clear subject-verb-object construction, active voice and no unnecessary words. Each paragraph should be cuttable from the bottom up.',
        ],
        [
          'Language and Vocabulary',
          'Plain, concrete and exact: specific figures, names, titles and dates. Avoid adjectives that judge, jargon that obscures and euphemisms that soften. Use "said" for attribution.',
        ],
        [
          'Dialogue Style',
          'Direct quotations are used for the strongest, most human statements; everything else is paraphrased and attributed. Every claim is traceable to a named source or a document.',
        ],
      ],
      [
        'RIVERTON - A pedestrian bridge that has linked the two halves of Riverton for more than a century will close for repairs on Monday after engineers found corrosion in its main supports, city officials said on Thursday.',
        'The closure is expected to last at least four months and will divert an estimated 6,000 daily crossings to the Mill Road bridge, about a kilometre downstream.',
        '"Safety comes first," said Deputy Mayor Helen Osei at a press briefing. "We would rather inconvenience people for a season than take any risk with a structure this old."',
        'The corrosion was discovered during a routine inspection in September. A report seen by this newspaper rates two of the bridge\'s six supports as "poor" and recommends replacement of the affected steelwork.',
        'Local businesses near the eastern end of the bridge said they feared a drop in trade. "Half my customers walk over from the station," said café owner Pavel Novak.',
        'The city has allocated 2.3 million to the project and will run a free shuttle bus between the two riverbanks during the closure.',
      ],
    ),
  },
  {
    name: '\u{1F602} Humorous/Lighthearted Style',
    usageTips:
      'Use this style for comic fiction, humour columns, funny blog posts, light essays, and anything meant to make readers smile.',
    types: ['fiction', 'nonfiction'],
    tags: ['Universal', 'Creative Writing', 'Digital Web Content', 'Witty'],
    value: composeStyleValue(
      [
        [
          'Narrative Voice and Tone',
          'Cheerful, quick-witted and self-aware. The narrator is the first to laugh at themselves and never punches down. Even setbacks are described with a wink.',
        ],
        [
          'Sentence Structure and Pacing',
          'Comic timing drives everything: set-up, build, punchline. Short sentences deliver jokes; longer ones wind up the absurdity. Paragraph breaks create pauses before the payoff.',
        ],
        [
          'Language and Vocabulary',
          'Playful word choice, unexpected comparisons, understatement and exaggeration. Specific details are funnier than general ones, so name the brand of biscuit and the exact number of socks.',
        ],
        [
          'Dialogue Style',
          'Snappy and absurd, with characters who take ridiculous things seriously and serious things lightly. Running gags pay off later, and the straight man is as important as the clown.',
        ],
        [
          'Theme and Motives',
          'The comedy of everyday life: family chaos, pets with opinions, technology that refuses to cooperate, plans that go gloriously wrong. Underneath the laughs sits genuine warmth.',
        ],
      ],
      [
        'I bought a smart speaker to make my life easier. This was my first mistake.',
        'On the first day, I asked it to play relaxing music. It played a podcast about the history of tax law. On the second day, I asked it for the weather, and it told me, in a tone I can only describe as smug, that it was "not sure what I meant by weather".',
        'By the third day, we were no longer on speaking terms.',
        'My teenage son, who believes any device older than a week is an antique, offered to help. "You just have to talk to it nicely, Dad," he said. Then he turned to it and said, "Play something good." It immediately played his favourite song.',
        'I have since learned that the speaker has ordered eleven kilograms of dog food, although we do not own a dog. I have also learned that it can hear me muttering about it from the kitchen.',
        'Last night, as I switched off the lights, it said, quite unprompted, "Good night." I am almost certain it was a threat.',
      ],
    ),
  },
  {
    name: '\u{1FAB6} Minimalist Style',
    usageTips:
      'Use this style for spare literary fiction, flash fiction, understated memoir, and prose where every word must carry weight.',
    types: ['fiction', 'nonfiction'],
    tags: ['Cross Genre', 'Character-Driven', 'Creative Writing', 'Serious'],
    value: composeStyleValue(
      [
        [
          'Narrative Voice and Tone',
          'Restrained, plain and quietly powerful. The narrator reports rather than interprets, trusting the reader to feel what is not named. Emotion lives beneath the surface.',
        ],
        [
          'Sentence Structure and Pacing',
          'Short, declarative sentences, simple syntax and frequent full stops. Repetition is used deliberately. Scenes are cut close, starting late and ending early.',
        ],
        [
          'Language and Vocabulary',
          'Common words, concrete nouns and few adjectives or adverbs. No ornament, no explanation. Objects and gestures carry the meaning: a cup left unwashed, a coat that stays on.',
        ],
        [
          'Dialogue Style',
          'Sparse and ordinary, often about small practical things while the real subject goes unspoken. Tags are limited to "said". Silences between lines matter.',
        ],
        [
          'Theme and Motives',
          'Loneliness, work, marriage, grief and the small moments where lives turn. Endings are open, and the reader completes the story.',
        ],
        [
          'Story Structure',
          'Small situations with large consequences: a meal, a drive, a phone call. The turning point is often a gesture or a single sentence. Summary and backstory are cut, so the reader meets the characters in the middle of their lives and leaves them there, changed in ways they may not notice themselves.',
        ],
      ],
      [
        'He came home at six. The kitchen light was on.',
        'She was sitting at the table with her coat still buttoned. There was a cup in front of her. It was full and it was cold.',
        '"You\'re back early," she said.',
        '"The job finished."',
        'He put his keys in the bowl by the door. They made a small sound. He stood there for a while.',
        '"Did you eat?" he said.',
        '"No."',
        'He took two eggs from the fridge and a pan from the hook. He cracked the eggs. She watched him. Neither of them spoke. Outside a car went by, then another.',
        'When the eggs were done he put the plate in front of her. She looked at it for a long time. Then she took off her coat.',
        'Later he washed the pan and the cup. She dried them. The radio was on low. It was raining again.',
      ],
    ),
  },
  {
    name: '\u{1F58B}\uFE0F Sophisticated/Literary Style',
    usageTips:
      'Use this style for literary essays, cultured criticism, elegant fiction, and writing for readers who enjoy rich language and complex ideas.',
    types: ['fiction', 'nonfiction'],
    tags: ['Cross Genre', 'Character-Driven', 'Creative Writing', 'Serious'],
    value: composeStyleValue(
      [
        [
          'Narrative Voice and Tone',
          'Cultivated, reflective and ironic in the classical sense. The voice is intelligent without being cold, capable of both judgement and tenderness, and comfortable with ambiguity.',
        ],
        [
          'Sentence Structure and Pacing',
          'Long, periodic sentences with subordinate clauses that build suspense before their resolution, balanced by aphoristic short ones. The pace is contemplative, rewarding slow reading.',
        ],
        [
          'Language and Vocabulary',
          'Wide-ranging and exact, with occasional rare words chosen for precision rather than display. Allusion, metaphor and cadence matter; clichés are avoided entirely.',
        ],
        [
          'Dialogue Style',
          'Articulate and layered, with characters who speak in complete thoughts and reveal themselves through what they choose to elaborate or evade. Wit is dry and social nuance is sharp.',
        ],
        [
          'Theme and Motives',
          'Consciousness, time, art, morality and the gap between appearance and truth. Ideas are dramatised through character, and conclusions remain open to interpretation.',
        ],
      ],
      [
        'It is one of the minor cruelties of middle age that one begins to recognise, in the faces of strangers, the expressions of people one has lost.',
        'Edmund noticed it first in the reading room of the old library, where a woman bent over a folio with precisely the frown his mother had worn when a crossword resisted her, a frown composed less of frustration than of a kind of affronted delight.',
        'He did not approach her; to do so would have been absurd, and he had spent a lifetime cultivating an aversion to absurdity that he now suspected had cost him rather more than it had saved. Instead he watched, over the rim of a book he was no longer reading, as she turned the pages with the care of someone handling a sleeping animal.',
        '"You are staring," she said eventually, without looking up.',
        '"I am remembering," he replied, "which at my age is very nearly the same thing."',
        'She considered this, and then, to his astonishment, she smiled, and the resemblance vanished entirely, leaving only a stranger, which was, he reflected, considerably more interesting.',
      ],
    ),
  },
  {
    name: '\u{1F393} Academic/Scholarly Style',
    usageTips:
      'Use this style for research papers, theses, literature reviews, grant applications, and scholarly articles that must be rigorous and well cited.',
    types: ['nonfiction'],
    tags: ['Genre Defining', 'Business and Projects', 'Serious'],
    value: composeStyleValue(
      [
        [
          'Voice and Tone',
          'Objective, cautious and analytical. Claims are qualified according to the strength of the evidence ("suggests", "indicates", "is consistent with"), and personal opinion is replaced by argued positions.',
        ],
        [
          'Document Structure',
          'Introduction with research question and contribution, review of prior work, method, results, discussion and conclusion. Each section opens with a statement of its purpose, and arguments proceed step by step.',
        ],
        [
          'Sentence Structure and Pacing',
          'Complete, well-formed sentences that may be complex but never ambiguous. Paragraphs begin with topic sentences and build a single line of reasoning, linked by explicit logical connectives.',
        ],
        [
          'Language and Vocabulary',
          'Discipline-specific terminology defined at first use and applied consistently. Avoid colloquialisms, contractions and rhetorical exaggeration. Numbers, units and statistics follow the conventions of the field.',
        ],
        [
          'Theme and Motives',
          'Contribution to knowledge: identifying gaps, testing assumptions and situating findings within existing scholarship. Limitations are stated openly and directions for further research are proposed.',
        ],
      ],
      [
        'Abstract. This study examines the relationship between urban tree cover and summer surface temperatures in twelve mid-sized European cities. Using satellite-derived land surface temperature data for the period 2015 to 2022, we estimate the cooling effect associated with incremental increases in canopy density.',
        'Previous research has established that vegetated areas are, on average, cooler than impervious surfaces (Hansen and Ortiz, 2019). However, the extent to which this effect scales with canopy density, and whether it exhibits diminishing returns, remains insufficiently understood.',
        'Our results indicate a mean reduction of 0.8 degrees Celsius in surface temperature for every ten-percentage-point increase in canopy cover, with the effect diminishing beyond approximately forty per cent coverage. The relationship remained significant after controlling for elevation, distance to water and building density.',
        'These findings suggest that moderate increases in tree cover in the least vegetated districts may yield disproportionately large thermal benefits. Nevertheless, the analysis is limited by the resolution of the satellite data, and ground-level measurements would be required to confirm the implications for human thermal comfort.',
      ],
    ),
  },
];
